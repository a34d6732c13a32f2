/*
 * Records haptic requests in a ring of the latest ones and a counter per kind, then passes them to
 * the device's buzz while vibration is on. Switching vibration off silences the device but not the
 * record. Scenes without a haptics service share one static recorder, so their counts mix.
 */
#include "core/haptics.hpp"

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
    if (recent_size_ < kKept) {
        recent_[recent_size_++] = {kind, frame};
    } else {
        recent_[recent_head_] = {kind, frame};
        recent_head_ = (recent_head_ + 1) % kKept;
    }
    ++counts_[static_cast<std::size_t>(kind)];
    if (enabled_) buzz(kind);
}

std::vector<Haptics::Played> Haptics::played() const {
    std::vector<Played> out;
    out.reserve(recent_size_);
    // The head stays 0 until the ring is full; once full with the head at 3, this reads slots 3 to
    // 255, then 0 to 2.
    for (std::size_t i = 0; i < recent_size_; ++i)
        out.push_back(recent_[(recent_head_ + i) % recent_size_]);
    return out;
}

void Haptics::clear() {
    recent_size_ = recent_head_ = 0;
    counts_ = {};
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
