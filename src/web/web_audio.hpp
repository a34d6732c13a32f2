#pragma once
// Sound through Web Audio without threads: each frame the mixer's next stretch is scheduled
// on the page's AudioContext right behind the one before, keeping a short lead over the
// context's clock. The lead is topped up to its target and never beyond, so a slow frame eats
// into it and a fast one adds little: latency stays at the target whatever the frame rate.
// Until the page has a running context (browsers start one only after a touch or a key) the
// mixer runs on the frame time into nowhere, so voices end on time as with no sound device.

#include <cstdint>
#include <vector>

#include "audio/mixer.hpp"

namespace web {

class WebAudioOutput : public engine::AudioOutput {
public:
    struct Options {
        int rate = 48000;
        // Scheduled ahead of the context's clock after each frame: a 30 Hz frame uses about
        // 33 ms of it, and a hitch shorter than the rest is heard as nothing. Pages slower
        // than that get one and a half of their frames, up to 200 ms.
        double lead_seconds = 0.08;
    };

    WebAudioOutput();
    explicit WebAudioOutput(Options options);

    engine::VoiceId play(const engine::ClipPtr& clip, float volume, float pitch,
                         bool loop) override {
        return mixer_.play(clip, volume, pitch, loop);
    }
    void stop(engine::VoiceId voice) override { mixer_.stop(voice); }
    bool is_playing(engine::VoiceId voice) const override { return mixer_.is_playing(voice); }
    void set_volume(engine::VoiceId voice, float volume) override {
        mixer_.set_volume(voice, volume);
    }
    void set_pitch(engine::VoiceId voice, float pitch) override { mixer_.set_pitch(voice, pitch); }
    void set_muted(bool muted) override {
        AudioOutput::set_muted(muted);
        mixer_.set_muted(muted);
    }
    // Counts the frame and keeps sound flowing (see above).
    void advance(double seconds) override;

    // Whether the page's context is running (false before the first touch).
    bool running() const;
    const audio::Mixer& mixer() const { return mixer_; }

    struct Stats {
        double lead_ms = 0;        // scheduled ahead of the context's clock after the last frame
        double most_lead_ms = 0;   // the largest lead seen
        std::uint64_t blocks = 0;  // stretches handed to the page (gaps: Module.tbAudio.gaps)
    };
    const Stats& stats() const { return stats_; }

private:
    void mix_away(double seconds);

    audio::Mixer mixer_;
    Options options_;
    std::vector<float> block_;
    double pending_frames_ = 0;
    double slow_frame_ = 0;  // the recent slow frames' length, in seconds
    Stats stats_;
};

}  // namespace web
