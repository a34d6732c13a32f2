#pragma once
// The engine's view of sound: clips, and an output that plays voices.
// The mixer and the device live above the engine; the engine ships a null output.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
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

    // Hands a deferred clip the samples its maker would return, made elsewhere (another
    // worker running the same recipe). Ignored once the clip is made, or when `samples` is not
    // exactly the clip's length. Returns whether the samples were taken.
    bool provide(std::vector<float> samples) const {
        if (!make_ || samples.size() != frames_ || ready()) return false;
        bool taken = false;
        std::call_once(made_once_, [&] {
            made_ = std::move(samples);
            made_ready_.store(true, std::memory_order_release);
            taken = true;
        });
        return taken;
    }

private:
    std::size_t frames_ = 0;
    std::function<std::vector<float>()> make_;
    mutable std::vector<float> made_;
    mutable std::once_flag made_once_;
    mutable std::atomic<bool> made_ready_{false};
};

using ClipPtr = std::shared_ptr<const AudioClip>;

// Voices an output layers at once; beyond it the oldest gives way to a new one. A frame may
// ask for any number of plays, and no output holds more than this.
inline constexpr std::size_t kMaxVoices = 64;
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

// The latest plays, oldest first, in a fixed number of slots: hours of play keep the same
// memory. Once every slot has been used, a new play reuses the oldest slot and its string, so
// a steady game allocates nothing for it either.
class PlayLog {
public:
    static constexpr std::size_t kCapacity = 512;

    void add(const std::string& clip, float volume, float pitch, bool loop, std::uint64_t frame) {
        if (slots_.size() < kCapacity) {
            slots_.push_back(PlayedSound{clip, volume, pitch, loop, frame});
        } else {
            PlayedSound& p = slots_[head_];
            p.clip.assign(clip);
            p.volume = volume;
            p.pitch = pitch;
            p.loop = loop;
            p.frame = frame;
            head_ = (head_ + 1) % kCapacity;
        }
        ++total_;
    }
    void clear() {
        slots_.clear();
        head_ = 0;
    }
    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    // Plays ever logged, including those that no longer fit.
    std::uint64_t total() const { return total_; }
    const PlayedSound& operator[](std::size_t i) const {
        return slots_[(head_ + i) % slots_.size()];
    }
    const PlayedSound& front() const { return (*this)[0]; }
    const PlayedSound& back() const { return (*this)[slots_.size() - 1]; }

    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = PlayedSound;
        using difference_type = std::ptrdiff_t;
        using pointer = const PlayedSound*;
        using reference = const PlayedSound&;
        Iterator(const PlayLog* log, std::size_t i) : log_(log), i_(i) {}
        reference operator*() const { return (*log_)[i_]; }
        pointer operator->() const { return &(*log_)[i_]; }
        Iterator& operator++() {
            ++i_;
            return *this;
        }
        Iterator operator++(int) {
            Iterator old = *this;
            ++i_;
            return old;
        }
        bool operator==(const Iterator& o) const { return i_ == o.i_ && log_ == o.log_; }

    private:
        const PlayLog* log_;
        std::size_t i_;
    };
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, slots_.size()}; }

private:
    std::vector<PlayedSound> slots_;
    std::size_t head_ = 0;  // the oldest slot once all are used
    std::uint64_t total_ = 0;
};

}  // namespace engine
