#include "engine/audio_source.hpp"

#include <algorithm>

namespace engine {

AudioOutput* AudioSource::output() const {
    return scene().service<AudioOutput>();
}

void AudioSource::set_pitch(float p) {
    // Only later plays: the tone ladders raise the pitch in the frame a note starts, and
    // retuning it would bend that note (or, on a reset, the last one) mid-sound.
    pitch_ = p;
}

void AudioSource::set_volume(float v) {
    volume = v;
    if (AudioOutput* out = output(); out && main_) out->set_volume(main_, v);
}

void AudioSource::forget_finished() {
    AudioOutput* out = output();
    if (!out) return;
    one_shots_.erase(std::remove_if(one_shots_.begin(), one_shots_.end(),
                                    [&](VoiceId v) { return !out->is_playing(v); }),
                     one_shots_.end());
}

void AudioSource::play() {
    ++play_count_;
    AudioOutput* out = output();
    if (!out || !clip) return;
    if (main_) out->stop(main_);
    main_ = out->play(clip, volume, pitch_, loop || clip->loop);
}

void AudioSource::play_one_shot(const ClipPtr& one_shot, float volume_scale) {
    ++play_count_;
    AudioOutput* out = output();
    if (!out || !one_shot) return;
    // The list is tidied only once it holds as many voices as an output keeps: a play costs
    // the same however many came before it in the frame. Past that, the oldest has given way
    // in the output already (or is the one to let go).
    if (one_shots_.size() >= kMaxVoices) {
        forget_finished();
        if (one_shots_.size() >= kMaxVoices) one_shots_.erase(one_shots_.begin());
    }
    VoiceId v = out->play(one_shot, volume * volume_scale, pitch_, false);
    if (v) one_shots_.push_back(v);
}

void AudioSource::stop() {
    AudioOutput* out = output();
    if (!out) return;
    if (main_) out->stop(main_);
    main_ = 0;
    for (VoiceId v : one_shots_)
        out->stop(v);
    one_shots_.clear();
}

bool AudioSource::is_playing() const {
    AudioOutput* out = output();
    if (!out) return false;
    if (main_ && out->is_playing(main_)) return true;
    for (VoiceId v : one_shots_)
        if (out->is_playing(v)) return true;
    return false;
}

}  // namespace engine
