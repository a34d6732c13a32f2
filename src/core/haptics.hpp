#pragma once
// Haptic feedback. Phones buzz; the desktop has no motor, so the default device does nothing.
// Every request is recorded so tests and the bot can read what the player would have felt.

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {
class Scene;
}

namespace core {

enum class HapticKind { Success, Failure, Selection, MediumImpact, HeavyImpact };

std::string_view haptic_name(HapticKind kind);

class Haptics {
public:
    struct Played {
        HapticKind kind;
        std::uint64_t frame;
    };
    virtual ~Haptics() = default;
    // Plays (on a device that has a motor) and records the request.
    void play(HapticKind kind, std::uint64_t frame = 0);
    void set_enabled(bool on) { enabled_ = on; }  // the settings panel's vibration switch
    bool enabled() const { return enabled_; }
    const std::vector<Played>& played() const { return played_; }
    int count(HapticKind kind) const;
    void clear() { played_.clear(); }

protected:
    virtual void buzz(HapticKind) {}

private:
    std::vector<Played> played_;
    bool enabled_ = true;
};

// The scene's haptics (a shared silent one when the app installed none).
Haptics& haptics(engine::Scene& scene);
void haptic(engine::Scene& scene, HapticKind kind);

}  // namespace core
