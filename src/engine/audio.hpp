#pragma once
// The engine's view of sound: clips, and an output that plays voices.
// The mixer and the device live above the engine; the engine ships a null output.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct AudioClip {
    std::string name;
    int sample_rate = 44100;
    std::vector<float> samples;  // mono, -1..1
    bool loop = false;           // the clip's own loop flag (a source may loop it too)
    double length_seconds() const {
        return sample_rate > 0 ? static_cast<double>(samples.size()) / sample_rate : 0.0;
    }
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
