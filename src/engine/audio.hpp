#pragma once
// The engine's view of sound: clips, and an output that plays voices.
// The mixer and the device live above the engine; the engine ships a null output.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
    std::string name;
    int sample_rate = 44100;
    std::vector<float> samples;  // mono, -1..1 (empty for a deferred clip: see data())
    bool loop = false;           // the clip's own loop flag (a source may loop it too)

    // A clip whose samples are made the first time something needs them. Headless and muted
    // runs only ever need a clip's length, which is known up front, so they never pay for
    // making sound nobody hears. `make` must return exactly `frames` samples (it is held to
    // that, so timing never depends on whether the clip was made).
    void defer(std::size_t frames, std::function<std::vector<float>()> make) {
        frames_ = frames;
        make_ = std::move(make);
    }
    bool deferred() const { return static_cast<bool>(make_); }
    // Whether the samples exist yet (always, for a clip that is not deferred).
    bool ready() const { return !make_ || made_ready_.load(std::memory_order_acquire); }
    std::size_t frame_count() const { return make_ ? frames_ : samples.size(); }
    double length_seconds() const {
        return sample_rate > 0 ? static_cast<double>(frame_count()) / sample_rate : 0.0;
    }
    // The samples, making them first if the clip is deferred. Safe to call from a thread that
    // prepares clips ahead while the game runs.
    const std::vector<float>& data() const {
        if (!make_) return samples;
        std::call_once(made_once_, [this] {
            made_ = make_();
            made_.resize(frames_);
            made_ready_.store(true, std::memory_order_release);
        });
        return made_;
    }

private:
    std::size_t frames_ = 0;
    std::function<std::vector<float>()> make_;
    mutable std::vector<float> made_;
    mutable std::once_flag made_once_;
    mutable std::atomic<bool> made_ready_{false};
};

using ClipPtr = std::shared_ptr<const AudioClip>;
using VoiceId = std::uint32_t;  // 0 means no voice

// Something that sounds clips. Pitch resamples (pitch 2 plays an octave up in half the time).
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual VoiceId play(const ClipPtr& clip, float volume, float pitch, bool loop) = 0;
    virtual void stop(VoiceId voice) = 0;
    virtual bool is_playing(VoiceId voice) const = 0;
    virtual void set_volume(VoiceId voice, float volume) = 0;
    virtual void set_pitch(VoiceId voice, float pitch) = 0;
    // Called once per frame with the unscaled frame time; outputs that keep time themselves
    // (a device) may ignore it.
    virtual void advance(double seconds) = 0;
    // The player's sound switch: a muted output keeps its voices' timing but is silent.
    virtual void set_muted(bool muted) { muted_ = muted; }
    bool muted() const { return muted_; }

private:
    bool muted_ = false;
};

// A record of one play request, kept by outputs so tests and the bot can read what sounded.
struct PlayedSound {
    std::string clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    std::uint64_t frame = 0;
};

}  // namespace engine
