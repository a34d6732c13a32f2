#pragma once
// Building blocks for synthesising sound: a deterministic noise generator, band-limited
// oscillators, filters, envelopes, a formant voice, and buffers that finish into clips. No
// sample files: a game's cues are recipes of these (every clip the same on every platform).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio.hpp"

namespace engine::synth {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// Our own generator and conversions, so the clips are the same on every platform and library.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double signed_unit() { return unit() * 2 - 1; }
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }

private:
    std::uint64_t state_;
};

inline double midi_hz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

inline double clamp01(double x) {
    return std::clamp(x, 0.0, 1.0);
}

inline double smoothstep(double x) {
    x = clamp01(x);
    return x * x * (3 - 2 * x);
}

// Linear rise over attack, held, linear fall over release before len.
inline double hold_env(double t, double attack, double release, double len) {
    if (t < 0 || t > len) return 0;
    double a = attack > 0 ? clamp01(t / attack) : 1;
    double r = release > 0 ? clamp01((len - t) / release) : 1;
    return std::min(a, r);
}

// Quick linear rise, then exponential decay.
inline double perc_env(double t, double attack, double decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

// Exponential glide from a to b over len seconds, holding b afterwards.
inline double glide(double a, double b, double t, double len) {
    return a * std::pow(b / a, clamp01(t / len));
}

inline double poly_blep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Phase-accumulating oscillator; saw and square are band-limited so high notes stay clean.
struct Osc {
    double phase = 0;
    int rate;
    explicit Osc(int sample_rate, double start_phase = 0) : phase(start_phase), rate(sample_rate) {}

    double sine(double hz) {
        double v = std::sin(kTwoPi * phase);
        step(hz);
        return v;
    }
    double saw(double hz) {
        double dt = std::min(hz / rate, 0.5);
        double v = 2 * phase - 1 - poly_blep(phase, dt);
        step(hz);
        return v;
    }
    double square(double hz) {
        double dt = std::min(hz / rate, 0.5);
        double v = phase < 0.5 ? 1.0 : -1.0;
        v += poly_blep(phase, dt);
        v -= poly_blep(std::fmod(phase + 0.5, 1.0), dt);
        step(hz);
        return v;
    }
    double triangle(double hz) {
        double v = 1 - 4 * std::fabs(phase - 0.5);
        step(hz);
        return v;
    }
    void step(double hz) {
        phase += hz / rate;
        phase -= std::floor(phase);
    }
};

// Topology-preserving state-variable filter: stays stable while its cutoff sweeps every sample.
struct Svf {
    double ic1 = 0, ic2 = 0;
    double k = 1, a1 = 0, a2 = 0, a3 = 0;
    double low = 0, band = 0, high = 0;

    void set(double hz, double q, int rate) {
        hz = std::clamp(hz, 10.0, 0.45 * rate);
        double g = std::tan(kPi * hz / rate);
        k = 1.0 / q;
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    void tick(double v0) {
        double v3 = v0 - ic2;
        double v1 = a1 * ic1 + a2 * v3;
        double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        low = v2;
        band = v1;
        high = v0 - k * v1 - v2;
    }
    // Band-pass with unity gain at the centre.
    double bandpass(double v0) {
        tick(v0);
        return k * band;
    }
    double lowpass(double v0) {
        tick(v0);
        return low;
    }
    double highpass(double v0) {
        tick(v0);
        return high;
    }
};

struct OnePole {
    double y = 0, a = 1;
    void set(double hz, int rate) { a = 1 - std::exp(-kTwoPi * hz / rate); }
    double lowpass(double x) { return y += a * (x - y); }
    double highpass(double x) { return x - lowpass(x); }
};

struct Buf {
    int rate;
    std::vector<float> s;
    Buf(int sample_rate, double seconds)
        : rate(sample_rate), s(frames(seconds, sample_rate), 0.0f) {}
    // The length of a buffer of `seconds`, known before rendering it.
    static std::size_t frames(double seconds, int sample_rate) {
        return static_cast<std::size_t>(seconds * sample_rate + 0.5);
    }
    std::size_t n() const { return s.size(); }
    double t(std::size_t i) const { return static_cast<double>(i) / rate; }
    std::size_t at(double seconds) const {
        return static_cast<std::size_t>(std::max(0.0, seconds) * rate + 0.5);
    }
    void add(std::size_t i, double v) {
        if (i < s.size()) s[i] += static_cast<float>(v);
    }
};

// Short fades at both ends (no clicks), then scale to the wanted peak.
inline void finish(Buf& b, double peak, double fade_in = 0.002, double fade_out = 0.008) {
    std::size_t n = b.n();
    auto ramp = [&](double seconds) {
        return seconds > 0 ? std::min(n, static_cast<std::size_t>(seconds * b.rate) + 1) : 0;
    };
    std::size_t fi = ramp(fade_in), fo = ramp(fade_out);
    for (std::size_t i = 0; i < fi; ++i)
        b.s[i] *= static_cast<float>(i) / fi;
    for (std::size_t i = 0; i < fo; ++i)
        b.s[n - 1 - i] *= static_cast<float>(i) / fo;
    float top = 0;
    for (float v : b.s)
        top = std::max(top, std::fabs(v));
    if (top > 0) {
        float g = static_cast<float>(peak) / top;
        for (float& v : b.s)
            v *= g;
    }
}

// ---- voices -------------------------------------------------------------------------------

struct Vowel {
    double f1, f2, f3;
};
constexpr Vowel kVowelA{730, 1090, 2440};
constexpr Vowel kVowelE{530, 1840, 2480};
constexpr Vowel kVowelI{270, 2290, 3010};
constexpr Vowel kVowelO{570, 840, 2410};
constexpr Vowel kVowelU{300, 870, 2240};

struct VoicePlan {
    double length = 0.3;
    std::vector<std::pair<double, double>> pitch;  // (seconds, Hz) breakpoints
    Vowel from = kVowelA, to = kVowelA;
    double formant_scale = 1;  // below 1 for a bigger throat
    double breath_lead = 0;    // seconds of breathy "h" before the voice
    double breath = 0.08;      // breath mixed into the voiced part
    double vibrato_hz = 0, vibrato_depth = 0;
    double jitter = 0.01;
    double sub = 0;  // an octave-down growl
    double growl_hz = 0, growl_depth = 0;
    double attack = 0.015, release = 0.08;
    double brightness = 4000;  // a gentle top cut, so the voice is not hissy
    std::uint64_t seed = 1;
};

inline double pitch_at(const std::vector<std::pair<double, double>>& points, double t) {
    if (points.empty()) return 120;
    if (t <= points.front().first) return points.front().second;
    for (std::size_t i = 1; i < points.size(); ++i) {
        if (t <= points[i].first) {
            auto [t0, f0] = points[i - 1];
            auto [t1, f1] = points[i];
            double u = t1 > t0 ? (t - t0) / (t1 - t0) : 1;
            return f0 * std::pow(f1 / f0, u);
        }
    }
    return points.back().second;
}

// A buzzing source through three formant band-passes: reads as a vocal grunt, laugh or scream.
inline void render_voice(Buf& b, double start, const VoicePlan& p) {
    Rng rng(p.seed);
    Osc src(b.rate), sub(b.rate), growl(b.rate), vib(b.rate);
    OnePole tilt, wander, air_lp, top;
    tilt.set(1600, b.rate);
    air_lp.set(5000, b.rate);
    top.set(p.brightness, b.rate);
    wander.set(25, b.rate);
    Svf f1, f2, f3;
    std::size_t first = b.at(start);
    std::size_t count = static_cast<std::size_t>(p.length * b.rate);
    for (std::size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / b.rate;
        if (i % 16 == 0) {
            double u = smoothstep(t / p.length);
            double s = p.formant_scale;
            auto mixf = [u, s](double a, double c) { return s * (a + (c - a) * u); };
            double fa = mixf(p.from.f1, p.to.f1), fb = mixf(p.from.f2, p.to.f2),
                   fc = mixf(p.from.f3, p.to.f3);
            f1.set(fa, fa / 90, b.rate);
            f2.set(fb, fb / 110, b.rate);
            f3.set(fc, fc / 160, b.rate);
        }
        double drift = wander.lowpass(rng.signed_unit()) * 6;  // slow random pitch wander
        double hz = pitch_at(p.pitch, t) * (1 + p.vibrato_depth * vib.sine(p.vibrato_hz)) *
                    (1 + p.jitter * drift);
        double buzz = src.saw(hz) + p.sub * sub.saw(hz * 0.5);
        if (p.growl_depth > 0) buzz *= 1 - p.growl_depth * (0.5 + 0.5 * growl.sine(p.growl_hz));
        buzz = tilt.lowpass(buzz);
        double voiced = hold_env(t - p.breath_lead, p.attack, p.release, p.length - p.breath_lead);
        double lead = p.breath_lead > 0 ? hold_env(t, 0.008, 0.03, p.breath_lead + 0.03) : 0.0;
        double air = std::max(lead, p.breath * voiced);
        double x = buzz * voiced + air_lp.lowpass(rng.signed_unit()) * air * 0.7;
        double y = f1.bandpass(x) + 0.6 * f2.bandpass(x) + 0.3 * f3.bandpass(x);
        b.add(first + i, top.lowpass(y));
    }
}

// ---- tonal helpers ------------------------------------------------------------------------

// A bell-like note: a few partials, each dying away at its own rate.
inline void add_bell(Buf& b, double start, double hz, double amp, double decay) {
    static constexpr double kRatio[] = {1.0, 2.0, 3.0, 4.16};
    static constexpr double kAmp[] = {1.0, 0.45, 0.22, 0.1};
    static constexpr double kDecay[] = {1.0, 0.6, 0.35, 0.2};
    // A partial is rendered only while it can be heard: past about -120 dB of the note's own
    // level it adds nothing a 16-bit output keeps, and a bell's tail is most of its buffer.
    // Higher partials die first, so the ones still sounding are always the first few.
    constexpr double kInaudible = 1e-6;
    std::size_t end[4];
    const std::size_t first = b.at(start);
    for (int k = 0; k < 4; ++k) {
        double level = std::fabs(amp) * kAmp[k];
        double audible =
            level > kInaudible ? 0.002 + decay * kDecay[k] * std::log(level / kInaudible) : 0.0;
        end[k] = std::min(b.n(), first + b.at(audible) + 1);
    }
    for (std::size_t i = first; i < end[0]; ++i) {
        double t = b.t(i - first);
        double v = 0;
        for (int k = 0; k < 4 && i < end[k]; ++k) {
            v += kAmp[k] * std::sin(kTwoPi * hz * kRatio[k] * t) *
                 perc_env(t, 0.002, decay * kDecay[k]);
        }
        b.add(i, amp * v);
    }
}

// A plucked square-and-triangle note for the jingles.
inline void add_chip_note(Buf& b, double start, double len, double hz, double amp,
                          double vibrato = 0) {
    Osc sq(b.rate), tri(b.rate), lfo(b.rate);
    OnePole soften;
    soften.set(3200, b.rate);
    std::size_t first = b.at(start);
    std::size_t count = static_cast<std::size_t>((len + 0.05) * b.rate);
    for (std::size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / b.rate;
        double wob = 1 + vibrato * smoothstep((t - 0.08) / 0.1) * lfo.sine(5.5);
        double f = hz * wob;
        double env = hold_env(t, 0.004, 0.04, len + 0.04) * (0.65 + 0.35 * std::exp(-t / 0.06));
        double v = soften.lowpass(0.35 * sq.square(f) + 0.65 * tri.triangle(f));
        b.add(first + i, amp * env * v);
    }
}

// A short noise burst filtered around a centre, for hats and sparkle.
inline void add_noise_tick(Buf& b, Rng& rng, double start, double centre, double q, double amp,
                           double decay) {
    Svf f;
    f.set(centre, q, b.rate);
    std::size_t first = b.at(start);
    std::size_t count = static_cast<std::size_t>(decay * 7 * b.rate);
    for (std::size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / b.rate;
        b.add(first + i, amp * perc_env(t, 0.0008, decay) * f.bandpass(rng.signed_unit()));
    }
}

// A damped-mode knock: the body of something hard hitting the ground.
inline void add_knock(Buf& b, Rng& rng, double start, double amp, const std::vector<double>& modes,
                      double decay) {
    std::size_t first = b.at(start);
    std::size_t count = static_cast<std::size_t>(decay * 8 * b.rate);
    Svf click;
    click.set(3500, 0.8, b.rate);
    for (std::size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / b.rate;
        double v = 0;
        for (std::size_t m = 0; m < modes.size(); ++m) {
            double d = decay / (1 + 0.6 * m);
            v += std::sin(kTwoPi * modes[m] * t) * perc_env(t, 0.0006, d) / (1 + 0.5 * m);
        }
        v += 0.5 * click.bandpass(rng.signed_unit()) * perc_env(t, 0.0003, 0.003);
        b.add(first + i, amp * v);
    }
}

// A falling sine thump under a short noise smack.
inline void add_thump(Buf& b, Rng& rng, double start, double from_hz, double to_hz, double glide_s,
                      double decay, double smack_hz, double smack_amp) {
    Osc body(b.rate);
    Svf smack;
    smack.set(smack_hz, 0.9, b.rate);
    std::size_t first = b.at(start);
    std::size_t count = static_cast<std::size_t>(decay * 5 * b.rate);
    for (std::size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / b.rate;
        double hz = to_hz + (from_hz - to_hz) * std::exp(-t / glide_s);
        double v = body.sine(hz) * perc_env(t, 0.0015, decay);
        v += smack_amp * smack.bandpass(rng.signed_unit()) * perc_env(t, 0.0005, 0.018);
        b.add(first + i, v);
    }
}

inline ClipPtr make_clip(std::string name, Buf b, bool loop = false) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = std::move(name);
    clip->sample_rate = b.rate;
    clip->samples = std::move(b.s);
    clip->loop = loop;
    return clip;
}

// Turns audio rendered past a loop's length into a loop of loop_length samples whose end runs
// straight on into its start: the overhang is crossfaded into the head, and the loop is turned
// to begin at a quiet point so its first play does not click.
std::vector<float> make_seamless_loop(const std::vector<float>& rendered, std::size_t loop_length);

// Writes the clip as a mono 16-bit PCM WAV file, for listening to sounds outside the game.
// Returns false if the file cannot be written.
bool write_wav(const std::string& path, const AudioClip& clip);

}  // namespace engine::synth
