#pragma once
// Sound through an SDL2 audio device, fed from the main loop: each frame pump() tops the
// device queue up from the mixer, so there is no audio callback thread to share state with.
// Without a device the output still keeps voice time, so the game runs the same, silently.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audio/mixer.hpp"

namespace audio {

class SdlAudioOutput : public engine::AudioOutput {
public:
    struct Options {
        int rate = 48000;
        int channels = 2;
        // pump() refills the queue to this much audio; at 60 frames a second it then holds
        // between about 40 and 60 ms, enough to ride out a slow frame without lagging the picture.
        double queue_seconds = 0.06;
        std::size_t max_voices = 64;
        // Where the one-line "no sound device" notice goes; the log's problems when empty.
        std::function<void(const std::string&)> report;
    };

    SdlAudioOutput();
    explicit SdlAudioOutput(Options options);
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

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
    // Counts the frame and keeps sound flowing: with a device it pumps the queue, without one
    // it mixes the frame's time into nowhere so voices still end on time.
    void advance(double seconds) override;

    // Tops the device queue up; harmless to call more than once a frame.
    void pump();

    bool has_device() const { return opened_.id != 0; }
    std::uint32_t queued_bytes() const;
    Mixer& mixer() { return mixer_; }
    const Mixer& mixer() const { return mixer_; }
    void set_muted(bool muted) override {
        AudioOutput::set_muted(muted);
        mixer_.set_muted(muted);
    }
    void set_master_volume(float volume) { mixer_.set_master_volume(volume); }

private:
    struct Device {
        std::uint32_t id = 0;
        int rate = 48000;
        int channels = 2;
        bool owns_subsystem = false;
    };
    static Device open_device(const Options& options);

    Device opened_;
    Mixer mixer_;
    int queue_frames_;
    std::vector<float> scratch_;
    double pending_frames_ = 0;  // fractional frames of silent time not yet mixed
};

}  // namespace audio
