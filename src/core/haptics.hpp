#pragma once
// Haptic feedback. Phones buzz; the desktop has no motor, so the default device does nothing.
// Every request is counted, and the latest are kept, so tests and the bot can read what the
// player would have felt; the record has a fixed size, however long the game runs.

#include <array>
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
    // The latest requests (up to kKept), oldest first.
    std::vector<Played> played() const;
    static constexpr std::size_t kKept = 256;
    // Requests of that kind since the start or the last clear().
    int count(HapticKind kind) const { return counts_[static_cast<std::size_t>(kind)]; }
    void clear();

protected:
    virtual void buzz(HapticKind) {}

private:
    std::array<Played, kKept> recent_{};
    std::size_t recent_size_ = 0, recent_head_ = 0;  // head: the oldest once all are used
    std::array<int, static_cast<std::size_t>(HapticKind::HeavyImpact) + 1> counts_{};
    bool enabled_ = true;
};

// The scene's haptics (a shared silent one when the app installed none).
Haptics& haptics(engine::Scene& scene);
void haptic(engine::Scene& scene, HapticKind kind);

}  // namespace core
