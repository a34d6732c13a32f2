/*
 * Turns a list of playing voices into output samples. play() adds a voice, the setters and stop()
 * change its fields, and mix() renders the voices block by block into one mono scratch buffer,
 * then applies master volume and the limiter and copies the result to the output channels.
 * Positions and fades move only inside mix(), so a voice's time is counted in frames mixed, not in
 * calls to advance(). The voice list, scratch buffer and limiter gain are shared without a lock,
 * so calls must come from one thread.
 */
#include "audio/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace audio {

namespace {

constexpr int kBlockFrames = 512;
constexpr double kFadeSeconds = 0.004;
// The limiter keeps the sum of layered voices under this level; a single cue (peaking near 0.7)
// passes untouched.
constexpr float kCeiling = 0.9f;
constexpr double kLimiterReleaseSeconds = 0.12;

}  // namespace

// Out-of-range arguments fall back to usable values. At 48000 Hz the fade lasts 192 frames, and
// the limiter closes about 63% of its gap to full gain in 5760 frames.
Mixer::Mixer(int output_rate, int channels, std::size_t max_voices)
    : output_rate_(output_rate > 0 ? output_rate : 48000),
      channels_(channels == 1 ? 1 : 2),
      max_voices_(max_voices > 0 ? max_voices : 1),
      fade_frames_(std::max(1, static_cast<int>(output_rate_ * kFadeSeconds))),
      limiter_release_(
          static_cast<float>(1.0 - std::exp(-1.0 / (kLimiterReleaseSeconds * output_rate_)))) {
    voices_.reserve(max_voices_);
    scratch_.resize(kBlockFrames);
}

engine::VoiceId Mixer::play(const engine::ClipPtr& clip, float volume, float pitch, bool loop) {
    if (!clip) return 0;
    log_.add(clip->name, volume, pitch, loop, frame_);
    engine::VoiceId id = next_id();
    // An empty clip is still logged and given an id, but adds no voice, so is_playing() is false
    // for it at once. render_voice() relies on this check.
    if (clip->frame_count() == 0 || clip->sample_rate <= 0) return id;
    if (voices_.size() >= max_voices_) {
        // Give way: a voice already fading goes first, else the oldest.
        auto victim = std::find_if(voices_.begin(), voices_.end(),
                                   [](const Voice& v) { return v.fade_left >= 0; });
        if (victim == voices_.end()) victim = voices_.begin();
        voices_.erase(victim);
    }
    Voice v;
    v.id = id;
    v.clip = clip;
    v.rate_ratio = static_cast<double>(clip->sample_rate) / output_rate_;
    v.volume = volume;
    v.pitch = pitch;
    v.loop = loop;
    voices_.push_back(std::move(v));
    return id;
}

void Mixer::stop(engine::VoiceId voice) {
    if (Voice* v = find(voice)) v->fade_left = fade_frames_;
}

void Mixer::stop_all() {
    for (Voice& v : voices_) {
        // A voice already fading keeps its count; resetting it would jump the gain back up.
        if (v.fade_left < 0) v.fade_left = fade_frames_;
    }
}

bool Mixer::is_playing(engine::VoiceId voice) const {
    return find(voice) != nullptr;
}

void Mixer::set_volume(engine::VoiceId voice, float volume) {
    if (Voice* v = find(voice)) v->volume = volume;
}

void Mixer::set_pitch(engine::VoiceId voice, float pitch) {
    if (Voice* v = find(voice)) v->pitch = pitch;
}

void Mixer::advance(double) {
    ++frame_;
}

bool Mixer::render_voice(Voice& v, float* out, int frames) {
    // Silence (muted) only moves the voice on: a deferred clip is not made for it.
    const std::size_t count = v.clip->frame_count();
    const float* s = out ? v.clip->data().data() : nullptr;
    const double size = static_cast<double>(count);
    // A 24000 Hz clip on a 48000 Hz output at pitch 2 steps 2 * 0.5 = 1 sample per frame. A held
    // voice steps 0, yet its fade still runs down, so it can be stopped.
    const double step = v.pitch > 0 ? v.pitch * v.rate_ratio : 0.0;
    const std::size_t last = count - 1;
    for (int i = 0; i < frames; ++i) {
        if (!v.loop && v.position >= size) return false;
        if (v.fade_left == 0) return false;
        if (out) {
            std::size_t i0 = static_cast<std::size_t>(v.position);
            float frac = static_cast<float>(v.position - static_cast<double>(i0));
            float a = s[i0];
            // Past the last sample a loop blends towards its first, while a one-shot repeats its
            // last, so neither reads beyond the data.
            float b = i0 < last ? s[i0 + 1] : (v.loop ? s[0] : a);
            float gain = v.volume;
            if (v.fade_left > 0) gain *= static_cast<float>(v.fade_left) / fade_frames_;
            out[i] += (a + (b - a) * frac) * gain;
        }
        if (v.fade_left > 0) --v.fade_left;
        v.position += step;
        if (v.loop && v.position >= size) v.position = std::fmod(v.position, size);
    }
    return v.fade_left != 0 && (v.loop || v.position < size);
}

float Mixer::limit(float x) {
    // Instant attack, slow release: the gain drops just enough on a peak and recovers gently,
    // which keeps loud layers from clipping without pumping quiet ones.
    float level = std::fabs(x) * limiter_gain_;
    // For x = 1.8 at gain 1 the gain becomes 0.5 and the output 0.9. A zero x never gets here, so
    // the division is sound.
    if (level > kCeiling) limiter_gain_ = kCeiling / std::fabs(x);
    float y = x * limiter_gain_;
    limiter_gain_ += (1.0f - limiter_gain_) * limiter_release_;
    return y;
}

void Mixer::mix(float* out, int frames) {
    int done = 0;
    while (done < frames) {
        int n = std::min(kBlockFrames, frames - done);
        float* block = muted() ? nullptr : scratch_.data();
        if (block) std::fill_n(block, n, 0.0f);
        // The index stays put after a removal, because the voice moved into that slot has not been
        // rendered for this block yet.
        for (std::size_t i = 0; i < voices_.size();) {
            if (render_voice(voices_[i], block, n)) {
                ++i;
            } else {
                // Order does not matter, so swap-remove keeps this free of shifting.
                if (i + 1 != voices_.size()) voices_[i] = std::move(voices_.back());
                voices_.pop_back();
            }
        }
        float* dst = out + static_cast<std::ptrdiff_t>(done) * channels_;
        if (!block) {
            std::fill_n(dst, n * channels_, 0.0f);
        } else {
            for (int i = 0; i < n; ++i) {
                float y = limit(block[i] * master_volume_);
                for (int c = 0; c < channels_; ++c)
                    dst[i * channels_ + c] = y;
            }
        }
        done += n;
    }
}

Mixer::Voice* Mixer::find(engine::VoiceId voice) {
    if (voice == 0) return nullptr;
    for (Voice& v : voices_) {
        // A fading voice counts as not found, so a second stop() cannot restart its fade and the
        // setters no longer reach it.
        if (v.id == voice) return v.fade_left < 0 ? &v : nullptr;
    }
    return nullptr;
}

const Mixer::Voice* Mixer::find(engine::VoiceId voice) const {
    return const_cast<Mixer*>(this)->find(voice);
}

engine::VoiceId Mixer::next_id() {
    // Zero is skipped on wrap-around because play() returns it for no voice.
    if (++last_id_ == 0) ++last_id_;
    return last_id_;
}

}  // namespace audio
