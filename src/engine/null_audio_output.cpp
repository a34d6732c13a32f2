#include "engine/null_audio_output.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Frame times summed in floating point drift by far less than this; without the slack a clip
// of exactly 30 frames' length could sound for 31.
constexpr double kTimeSlack = 1e-9;

}  // namespace

VoiceId NullAudioOutput::play(const ClipPtr& clip, float volume, float pitch, bool loop) {
    if (!clip) return 0;
    log_.add(clip->name, volume, pitch, loop, frame_);
    double length = clip->length_seconds();
    // An empty clip has nothing to sound, looping or not.
    if (length <= 0) return next_id();
    // Bounded like the mixer: a frame asking for thousands of plays keeps the latest ones.
    if (voices_.size() >= kMaxVoices) voices_.erase(voices_.begin());
    Voice v;
    v.id = next_id();
    v.clip = clip;
    v.length = length;
    v.volume = volume;
    v.pitch = pitch;
    v.loop = loop;
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void NullAudioOutput::stop(VoiceId voice) {
    std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice; });
}

void NullAudioOutput::stop_all() {
    voices_.clear();
}

bool NullAudioOutput::is_playing(VoiceId voice) const {
    return find(voice) != nullptr;
}

void NullAudioOutput::set_volume(VoiceId voice, float volume) {
    if (Voice* v = find(voice)) v->volume = volume;
}

void NullAudioOutput::set_pitch(VoiceId voice, float pitch) {
    if (Voice* v = find(voice)) v->pitch = pitch;
}

void NullAudioOutput::advance(double seconds) {
    ++frame_;
    if (seconds <= 0) return;
    for (Voice& v : voices_) {
        if (v.pitch <= 0) continue;
        v.position += seconds * v.pitch;
        if (v.loop) v.position = std::fmod(v.position, v.length);
    }
    std::erase_if(voices_,
                  [](const Voice& v) { return !v.loop && v.position >= v.length - kTimeSlack; });
}

NullAudioOutput::Voice* NullAudioOutput::find(VoiceId voice) {
    if (voice == 0) return nullptr;
    for (Voice& v : voices_) {
        if (v.id == voice) return &v;
    }
    return nullptr;
}

const NullAudioOutput::Voice* NullAudioOutput::find(VoiceId voice) const {
    return const_cast<NullAudioOutput*>(this)->find(voice);
}

VoiceId NullAudioOutput::next_id() {
    if (++last_id_ == 0) ++last_id_;  // 0 is reserved for "no voice"
    return last_id_;
}

}  // namespace engine
