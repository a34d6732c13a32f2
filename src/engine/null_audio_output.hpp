#pragma once
// An audio output that makes no sound but keeps exact voice timing in game time, so headless
// runs and tests can ask what is sounding and read what was played.

#include <cstdint>
#include <vector>

#include "engine/audio.hpp"

namespace engine {

class NullAudioOutput : public AudioOutput {
public:
    // A voice sounds for clip length / pitch seconds of advanced time; a looping voice sounds
    // until stopped. A pitch of zero or less holds the voice where it is, like a stopped tape.
    // At most kMaxVoices sound at once; a new one beyond them replaces the oldest.
    VoiceId play(const ClipPtr& clip, float volume, float pitch, bool loop) override;
    void stop(VoiceId voice) override;
    bool is_playing(VoiceId voice) const override;
    void set_volume(VoiceId voice, float volume) override;
    void set_pitch(VoiceId voice, float pitch) override;
    void advance(double seconds) override;

    void stop_all();
    std::size_t active_voices() const { return voices_.size(); }
    // Number of advance() calls so far; stamped on each logged play.
    std::uint64_t frame() const { return frame_; }
    // The latest plays, oldest first (a bounded log: see PlayLog).
    const PlayLog& log() const { return log_; }
    void clear_log() { log_.clear(); }

private:
    struct Voice {
        VoiceId id = 0;
        ClipPtr clip;
        double position = 0;  // seconds into the clip
        double length = 0;
        float volume = 1;
        float pitch = 1;
        bool loop = false;
    };

    Voice* find(VoiceId voice);
    const Voice* find(VoiceId voice) const;
    VoiceId next_id();

    std::vector<Voice> voices_;
    PlayLog log_;
    std::uint64_t frame_ = 0;
    VoiceId last_id_ = 0;
};

}  // namespace engine
