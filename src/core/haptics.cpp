#include "core/haptics.hpp"

#include <algorithm>

#include "engine/scene.hpp"

namespace core {

std::string_view haptic_name(HapticKind kind) {
    switch (kind) {
        case HapticKind::Success:
            return "success";
        case HapticKind::Failure:
            return "failure";
        case HapticKind::Selection:
            return "selection";
        case HapticKind::MediumImpact:
            return "medium impact";
        case HapticKind::HeavyImpact:
            return "heavy impact";
    }
    return "?";
}

void Haptics::play(HapticKind kind, std::uint64_t frame) {
    if (played_.size() >= 4096) played_.erase(played_.begin(), played_.begin() + 2048);
    played_.push_back({kind, frame});
    if (enabled_) buzz(kind);
}

int Haptics::count(HapticKind kind) const {
    return static_cast<int>(std::count_if(played_.begin(), played_.end(),
                                          [&](const Played& p) { return p.kind == kind; }));
}

Haptics& haptics(engine::Scene& scene) {
    if (Haptics* h = scene.service<Haptics>()) return *h;
    static Haptics silent;
    return silent;
}

void haptic(engine::Scene& scene, HapticKind kind) {
    haptics(scene).play(kind, scene.time.frame_count);
}

}  // namespace core
