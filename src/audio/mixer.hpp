#pragma once
// Software mixer: sounds any number of clip voices into an interleaved float buffer at the
// device rate. Pitch resamples (linear interpolation), so pitch 2 plays an octave up in half the
// time. Everything runs on the main thread: the device output pulls blocks from mix() each frame.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/audio.hpp"

namespace audio {

class Mixer : public engine::AudioOutput {
public:
    // channels is 1 (mono) or 2 (interleaved stereo, the same signal on both sides).
    // max_voices bounds the layered voices; beyond it the oldest voice gives way to the new one.
    explicit Mixer(int output_rate = 48000, int channels = 2,
                   std::size_t max_voices = engine::kMaxVoices);

    engine::VoiceId play(const engine::ClipPtr& clip, float volume, float pitch,
                         bool loop) override;
    // Stopped voices fade out over a few milliseconds to avoid a click, but read as stopped at
    // once.
    void stop(engine::VoiceId voice) override;
    bool is_playing(engine::VoiceId voice) const override;
    void set_volume(engine::VoiceId voice, float volume) override;
    // A pitch of zero or less holds the voice where it is.
    void set_pitch(engine::VoiceId voice, float pitch) override;
    // The mixer's clock is the number of frames mixed; advance only counts game frames for the log.
    void advance(double seconds) override;

    // Writes frames * channels() floats. Voices that reach their end free themselves.
    void mix(float* out, int frames);

    void stop_all();
    void set_master_volume(float volume) { master_volume_ = volume < 0 ? 0 : volume; }
    float master_volume() const { return master_volume_; }
    // set_muted(): muted output is silence, but voices keep their time so a cue still ends when
    // it would have.

    int output_rate() const { return output_rate_; }
    int channels() const { return channels_; }
    std::size_t active_voices() const { return voices_.size(); }

    std::uint64_t frame() const { return frame_; }
    // The latest plays, oldest first (a bounded log: see PlayLog).
    const engine::PlayLog& log() const { return log_; }
    void clear_log() { log_.clear(); }

private:
    struct Voice {
        engine::VoiceId id = 0;
        engine::ClipPtr clip;
        double position = 0;    // in clip samples
        double rate_ratio = 1;  // clip rate / output rate
        float volume = 1;
        float pitch = 1;
        bool loop = false;
        int fade_left = -1;  // frames of fade-out left after a stop; -1 while sounding
    };

    Voice* find(engine::VoiceId voice);
    const Voice* find(engine::VoiceId voice) const;
    engine::VoiceId next_id();
    // Adds the voice into the scratch buffer (or only moves it on when out is null);
    // returns false once the voice has ended.
    bool render_voice(Voice& v, float* out, int frames);
    float limit(float x);

    int output_rate_;
    int channels_;
    std::size_t max_voices_;
    int fade_frames_;
    std::vector<Voice> voices_;
    std::vector<float> scratch_;
    engine::PlayLog log_;
    float master_volume_ = 1;
    float limiter_gain_ = 1;
    float limiter_release_;
    std::uint64_t frame_ = 0;
    engine::VoiceId last_id_ = 0;
};

}  // namespace audio
