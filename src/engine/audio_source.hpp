#pragma once
// A sound emitter: a clip with volume, pitch and loop, played through the scene's output.

#include "engine/audio.hpp"
#include "engine/scene.hpp"

namespace engine {

class AudioSource : public Component {
public:
    ClipPtr clip;
    float volume = 1;
    bool loop = false;

    float pitch() const { return pitch_; }
    // Holds for every later play; a voice already sounding keeps the pitch it started with.
    void set_pitch(float p);
    // Applies to what the source is sounding now and to every later play.
    void set_volume(float v);

    // Starts the source's own clip from its beginning; a sound still playing restarts.
    void play();
    // Layers a clip over whatever the source is playing.
    void play_one_shot(const ClipPtr& one_shot, float volume_scale = 1);
    // Stops the source's own clip and its one-shots.
    void stop();
    bool is_playing() const;
    int play_count() const { return play_count_; }

    void on_disable() override { stop(); }

private:
    AudioOutput* output() const;
    void forget_finished();
    float pitch_ = 1;
    VoiceId main_ = 0;
    std::vector<VoiceId> one_shots_;
    int play_count_ = 0;
};

}  // namespace engine
