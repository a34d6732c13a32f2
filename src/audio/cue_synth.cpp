/*
 * Renders the game's sound cues from arithmetic alone, with no recorded samples. A cue function
 * sizes a Buf, mixes oscillators, filtered noise and envelopes into it, and calls finish last to
 * set its level; make_clip then moves the samples into an engine clip. Oscillators and filters
 * carry state from sample to sample, so each must be run once per sample and in order. Noise comes
 * from generators with fixed seeds made inside the cues, so no cue disturbs another's.
 * make_cue_clips renders the whole set, and write_wav stores a clip as 16-bit mono.
 */
#include "audio/cue_synth.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <utility>

namespace audio {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// Our own generator and conversions, so the clips are the same on every platform and library.
class Rng {
public:
    // A cue's noise depends on its seed and on how many draws came before, so an extra draw in the
    // middle changes all the noise after it in that cue.
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    // This is SplitMix64: the state only counts up by an odd constant, wrapping at 64 bits, and a
    // scrambled copy is returned. Any seed works, 0 included.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits over 2^53, which a double holds exactly, so the result can be 0 but never 1.
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double signed_unit() { return unit() * 2 - 1; }
    double range(double lo, double hi) { return lo + (hi - lo) * unit(); }

private:
    std::uint64_t state_;
};

// Note 69 is 440 Hz and 12 steps double it, so note 81 is 880 Hz. Fractions of a note are allowed.
double midi_hz(double note) {
    return 440.0 * std::pow(2.0, (note - 69.0) / 12.0);
}

double clamp01(double x) {
    return std::clamp(x, 0.0, 1.0);
}

// Level at both ends, so a change driven by it starts and stops without a corner: 0.25 gives about
// 0.16, 0.5 gives 0.5.
double smoothstep(double x) {
    x = clamp01(x);
    return x * x * (3 - 2 * x);
}

// Linear rise over attack, held, linear fall over release before len.
double hold_env(double t, double attack, double release, double len) {
    // Silent outside its span, so a caller delays or chains envelopes by shifting t.
    if (t < 0 || t > len) return 0;
    double a = attack > 0 ? clamp01(t / attack) : 1;
    double r = release > 0 ? clamp01((len - t) / release) : 1;
    // The lower ramp wins. With a release of 0.025 and a len of 0.14, the level at 0.1275 is 0.5.
    // If both ramps do not fit into len they cross below 1, and the peak is lower.
    return std::min(a, r);
}

// Quick linear rise, then exponential decay.
double perc_env(double t, double attack, double decay) {
    if (t < 0) return 0;
    if (t < attack) return t / attack;
    // decay is the time to fall to about 37%. After 5 decays less than 1% is left and after 7 less
    // than 0.1%, which is how the callers choose their lengths.
    return std::exp(-(t - attack) / decay);
}

// Exponential glide from a to b over len seconds, holding b afterwards.
double glide(double a, double b, double t, double len) {
    // Equal times give equal ratios, as pitch is heard: from 140 to 38 the halfway value is about
    // 73. Both ends must be nonzero and of one sign, and len above 0. Before t = 0 it holds a.
    return a * std::pow(b / a, clamp01(t / len));
}

// A correction that rounds off a waveform's jump over one sample on each side of the wrap. t is
// the phase and dt the phase step per sample; it runs from -1 just after the wrap to near 1 just
// before it, and is 0 elsewhere.
double poly_blep(double t, double dt) {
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
    // Counted in cycles, not radians, and wrapped into [0, 1) by step.
    double phase = 0;
    int rate;
    explicit Osc(int sample_rate, double start_phase = 0) : phase(start_phase), rate(sample_rate) {}

    // Like the other waveforms, returns the current value and then moves on by one sample, so a
    // second call in the same sample would double the pitch.
    double sine(double hz) {
        double v = std::sin(kTwoPi * phase);
        step(hz);
        return v;
    }
    double saw(double hz) {
        // Capped at half a cycle so the correction zones on the two sides of the wrap cannot
        // overlap.
        double dt = std::min(hz / rate, 0.5);
        // At phase 0 this is -1 - (-1) = 0, the middle of the jump, where the plain saw would be
        // at -1.
        double v = 2 * phase - 1 - poly_blep(phase, dt);
        step(hz);
        return v;
    }
    double square(double hz) {
        double dt = std::min(hz / rate, 0.5);
        double v = phase < 0.5 ? 1.0 : -1.0;
        // The rise at phase 0 takes the correction as it is; the fall at 0.5 takes it with its
        // sign turned and half a cycle later.
        v += poly_blep(phase, dt);
        v -= poly_blep(std::fmod(phase + 0.5, 1.0), dt);
        step(hz);
        return v;
    }
    double triangle(double hz) {
        // Runs from -1 at phase 0 to 1 at 0.5 and back. It has corners but no jumps, so it goes
        // without the correction.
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
    // The filter's memory. set leaves it alone, so the cutoff can move in mid-sound without a
    // restart.
    double ic1 = 0, ic2 = 0;
    // Until set has run, the zero coefficients make the low and band outputs silent.
    double k = 1, a1 = 0, a2 = 0, a3 = 0;
    double low = 0, band = 0, high = 0;

    void set(double hz, double q, int rate) {
        // tan grows without limit towards half the sample rate, so the cutoff stops at 0.45 of the
        // rate, 19845 Hz at 44100. Sweeps may ask for more and are simply held there.
        hz = std::clamp(hz, 10.0, 0.45 * rate);
        double g = std::tan(kPi * hz / rate);
        // k is the damping: a higher q means less of it, and a narrower, more ringing peak.
        k = 1.0 / q;
        a1 = 1.0 / (1.0 + g * (g + k));
        a2 = g * a1;
        a3 = g * a2;
    }
    // Advances the filter by one sample and leaves all three outputs behind. The wrappers below
    // each call it, so use only one of them per sample on the same filter.
    void tick(double v0) {
        double v3 = v0 - ic2;
        // The feedback is solved for this very sample through a1 to a3, not taken from the last
        // one, which is what keeps the tuning true at high cutoffs.
        double v1 = a1 * ic1 + a2 * v3;
        double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2 * v1 - ic1;
        ic2 = 2 * v2 - ic2;
        low = v2;
        band = v1;
        // What the other two outputs leave over, so low + k * band + high is the input again.
        high = v0 - k * v1 - v2;
    }
    // Band-pass with unity gain at the centre.
    double bandpass(double v0) {
        tick(v0);
        // At the centre the raw band output is 1 / k times the input, so this factor brings it
        // back to 1.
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

// Moves y a fraction a of the way to each new input. Before set, a is 1 and lowpass passes its
// input unchanged.
struct OnePole {
    double y = 0, a = 1;
    // Lies between 0 and 1 for any positive cutoff: 40 Hz at 44100 gives about 0.0057, a very slow
    // follower.
    void set(double hz, int rate) { a = 1 - std::exp(-kTwoPi * hz / rate); }
    double lowpass(double x) { return y += a * (x - y); }
    // Advances the same state as lowpass, so one instance serves one of the two.
    double highpass(double x) { return x - lowpass(x); }
};

// A mono clip in the making, starting as silence. Voices are added on top of each other with no
// regard to level, since finish scales the sum. 0.08 seconds at 44100 is 3528 samples.
struct Buf {
    int rate;
    std::vector<float> s;
    Buf(int sample_rate, double seconds)
        : rate(sample_rate), s(static_cast<std::size_t>(seconds * sample_rate + 0.5), 0.0f) {}
    std::size_t n() const { return s.size(); }
    double t(std::size_t i) const { return static_cast<double>(i) / rate; }
    std::size_t at(double seconds) const {
        return static_cast<std::size_t>(std::max(0.0, seconds) * rate + 0.5);
    }
    // Samples past the end are dropped, so a voice may run its tail over the edge of the buffer
    // without checking.
    void add(std::size_t i, double v) {
        if (i < s.size()) s[i] += static_cast<float>(v);
    }
};

// Short fades at both ends (no clicks), then scale to the wanted peak.
void finish(Buf& b, double peak, double fade_in = 0.002, double fade_out = 0.008) {
    // The peak is measured after the fades, so the loudest sample that remains lands on `peak`
    // whatever the levels were in the mix. Anything added afterwards would escape both.
    std::size_t n = b.n();
    auto ramp = [&](double seconds) {
        // Zero seconds means no fade at all; the fire loop needs that. Otherwise the length is at
        // most the whole buffer: 0.002 s at 44100 gives 89 samples.
        return seconds > 0 ? std::min(n, static_cast<std::size_t>(seconds * b.rate) + 1) : 0;
    };
    std::size_t fi = ramp(fade_in), fo = ramp(fade_out);
    // The factor starts at 0, so the outermost sample becomes exact silence, here and at the other
    // end.
    for (std::size_t i = 0; i < fi; ++i)
        b.s[i] *= static_cast<float>(i) / fi;
    for (std::size_t i = 0; i < fo; ++i)
        b.s[n - 1 - i] *= static_cast<float>(i) / fo;
    float top = 0;
    for (float v : b.s)
        top = std::max(top, std::fabs(v));
    // A silent buffer stays as it is, as there is no peak to divide by.
    if (top > 0) {
        float g = static_cast<float>(peak) / top;
        for (float& v : b.s)
            v *= g;
    }
}

// ---- voices -------------------------------------------------------------------------------

struct Vowel {
    // The centres of the three formants in Hz, before formant_scale.
    double f1, f2, f3;
};
constexpr Vowel kVowelA{730, 1090, 2440};
constexpr Vowel kVowelE{530, 1840, 2480};
constexpr Vowel kVowelI{270, 2290, 3010};
constexpr Vowel kVowelO{570, 840, 2410};
constexpr Vowel kVowelU{300, 870, 2240};

// The recipe render_voice plays. Times are in seconds from the start of the voice, and length
// includes breath_lead, so a longer lead leaves less room for the vowel.
struct VoicePlan {
    double length = 0.3;
    std::vector<std::pair<double, double>> pitch;  // (seconds, Hz) breakpoints
    // The formants slide from one vowel to the other over the whole length; equal vowels keep them
    // still.
    Vowel from = kVowelA, to = kVowelA;
    double formant_scale = 1;  // below 1 for a bigger throat
    double breath_lead = 0;    // seconds of breathy "h" before the voice
    double breath = 0.08;      // breath mixed into the voiced part
    double vibrato_hz = 0, vibrato_depth = 0;
    double jitter = 0.01;
    double sub = 0;  // an octave-down growl
    double growl_hz = 0, growl_depth = 0;
    double attack = 0.015, release = 0.08;
    // Cutoff in Hz of the last filter, which the breath passes through as well as the buzz.
    double brightness = 4000;  // a gentle top cut, so the voice is not hissy
    std::uint64_t seed = 1;
};

// Breakpoints must be in rising order of time. Between two of them the pitch moves by equal
// ratios: from 68 Hz at 0 to 86 Hz at 0.25, it is about 76.5 Hz at 0.125. Outside them the nearest
// one holds, and an empty list gives 120 Hz.
double pitch_at(const std::vector<std::pair<double, double>>& points, double t) {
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
void render_voice(Buf& b, double start, const VoicePlan& p) {
    // For each sample a saw is bent in pitch, roughened and darkened, mixed with breath noise, and
    // sent through the formants. The result is added to the buffer, so several voices can share
    // one, as the laugh's do.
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
        // The formants move slowly, so the costly tan in set runs only every 16th sample, about
        // 0.36 ms at 44100. Sample 0 is among them, so the filters are tuned before their first
        // use.
        if (i % 16 == 0) {
            double u = smoothstep(t / p.length);
            double s = p.formant_scale;
            // Halfway from kVowelO to kVowelA at scale 0.7, the first formant is 0.7 * 650 = 455
            // Hz.
            auto mixf = [u, s](double a, double c) { return s * (a + (c - a) * u); };
            double fa = mixf(p.from.f1, p.to.f1), fb = mixf(p.from.f2, p.to.f2),
                   fc = mixf(p.from.f3, p.to.f3);
            // Centre over a fixed number of Hz makes q, so each formant keeps its bandwidth, 90,
            // 110 or 160 Hz, while its centre moves.
            f1.set(fa, fa / 90, b.rate);
            f2.set(fb, fb / 110, b.rate);
            f3.set(fc, fc / 160, b.rate);
        }
        // The 25 Hz low-pass leaves little of the noise, so the factor 6 brings it back to a
        // useful size before jitter scales it.
        double drift = wander.lowpass(rng.signed_unit()) * 6;  // slow random pitch wander
        double hz = pitch_at(p.pitch, t) * (1 + p.vibrato_depth * vib.sine(p.vibrato_hz)) *
                    (1 + p.jitter * drift);
        double buzz = src.saw(hz) + p.sub * sub.saw(hz * 0.5);
        // The gain swings between 1 and 1 - growl_depth, so a depth of 0.6 dips to 0.4.
        if (p.growl_depth > 0) buzz *= 1 - p.growl_depth * (0.5 + 0.5 * growl.sine(p.growl_hz));
        buzz = tilt.lowpass(buzz);
        // Shifted by the lead, so the vowel starts as the breath ends its hold, and still finishes
        // at p.length.
        double voiced = hold_env(t - p.breath_lead, p.attack, p.release, p.length - p.breath_lead);
        // The extra 0.03 is the release, which puts the fall of the breath under the first 30 ms
        // of the vowel.
        double lead = p.breath_lead > 0 ? hold_env(t, 0.008, 0.03, p.breath_lead + 0.03) : 0.0;
        // The louder of the two, not their sum, so the breath does not swell where they overlap.
        double air = std::max(lead, p.breath * voiced);
        double x = buzz * voiced + air_lp.lowpass(rng.signed_unit()) * air * 0.7;
        // The three formants work side by side on the same input, not in a chain, which would
        // leave next to nothing. The higher ones are weaker.
        double y = f1.bandpass(x) + 0.6 * f2.bandpass(x) + 0.3 * f3.bandpass(x);
        b.add(first + i, top.lowpass(y));
    }
}

// ---- tonal helpers ------------------------------------------------------------------------

// A bell-like note: a few partials, each dying away at its own rate.
void add_bell(Buf& b, double start, double hz, double amp, double decay) {
    // The last partial is off the whole-number series, which gives the metallic touch. Higher ones
    // are quieter and die sooner: with a decay of 0.22 the fourth has 0.044.
    static constexpr double kRatio[] = {1.0, 2.0, 3.0, 4.16};
    static constexpr double kAmp[] = {1.0, 0.45, 0.22, 0.1};
    static constexpr double kDecay[] = {1.0, 0.6, 0.35, 0.2};
    std::size_t first = b.at(start);
    // Rings to the end of the buffer, not for a set time, so the fade in finish closes whatever is
    // still sounding.
    for (std::size_t i = first; i < b.n(); ++i) {
        double t = b.t(i - first);
        double v = 0;
        for (int k = 0; k < 4; ++k) {
            v += kAmp[k] * std::sin(kTwoPi * hz * kRatio[k] * t) *
                 perc_env(t, 0.002, decay * kDecay[k]);
        }
        b.add(i, amp * v);
    }
}

// A plucked square-and-triangle note for the jingles.
void add_chip_note(Buf& b, double start, double len, double hz, double amp, double vibrato = 0) {
    Osc sq(b.rate), tri(b.rate), lfo(b.rate);
    OnePole soften;
    soften.set(3200, b.rate);
    std::size_t first = b.at(start);
    // The envelope lasts len + 0.04, so the note rings 40 ms beyond len, and the 0.05 here leaves
    // room for all of it.
    std::size_t count = static_cast<std::size_t>((len + 0.05) * b.rate);
    for (std::size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / b.rate;
        // The vibrato stays out for the first 80 ms and is full after 180 ms, so the note is
        // struck on pitch and short notes hardly waver.
        double wob = 1 + vibrato * smoothstep((t - 0.08) / 0.1) * lfo.sine(5.5);
        double f = hz * wob;
        // The second factor is the pluck: the level sinks from 1 towards 0.65, most of the way
        // within the first 0.1 s.
        double env = hold_env(t, 0.004, 0.04, len + 0.04) * (0.65 + 0.35 * std::exp(-t / 0.06));
        double v = soften.lowpass(0.35 * sq.square(f) + 0.65 * tri.triangle(f));
        b.add(first + i, amp * env * v);
    }
}

// A short noise burst filtered around a centre, for hats and sparkle.
void add_noise_tick(Buf& b, Rng& rng, double start, double centre, double q, double amp,
                    double decay) {
    Svf f;
    f.set(centre, q, b.rate);
    std::size_t first = b.at(start);
    // Seven decays leave under 0.1% of the level. The count also fixes how many draws are taken
    // from the caller's rng, so a changed decay alters the caller's later noise.
    std::size_t count = static_cast<std::size_t>(decay * 7 * b.rate);
    for (std::size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / b.rate;
        b.add(first + i, amp * perc_env(t, 0.0008, decay) * f.bandpass(rng.signed_unit()));
    }
}

// A damped-mode knock: the body of something hard hitting the ground.
void add_knock(Buf& b, Rng& rng, double start, double amp, const std::vector<double>& modes,
               double decay) {
    std::size_t first = b.at(start);
    std::size_t count = static_cast<std::size_t>(decay * 8 * b.rate);
    Svf click;
    click.set(3500, 0.8, b.rate);
    for (std::size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / b.rate;
        double v = 0;
        for (std::size_t m = 0; m < modes.size(); ++m) {
            // Higher modes are shorter and weaker: the third gets decay / 2.2 and half the level.
            double d = decay / (1 + 0.6 * m);
            v += std::sin(kTwoPi * modes[m] * t) * perc_env(t, 0.0006, d) / (1 + 0.5 * m);
        }
        // A click of about 3 ms marks the contact before the modes ring.
        v += 0.5 * click.bandpass(rng.signed_unit()) * perc_env(t, 0.0003, 0.003);
        b.add(first + i, amp * v);
    }
}

// A falling sine thump under a short noise smack.
void add_thump(Buf& b, Rng& rng, double start, double from_hz, double to_hz, double glide_s,
               double decay, double smack_hz, double smack_amp) {
    Osc body(b.rate);
    Svf smack;
    smack.set(smack_hz, 0.9, b.rate);
    std::size_t first = b.at(start);
    std::size_t count = static_cast<std::size_t>(decay * 5 * b.rate);
    for (std::size_t i = 0; i < count; ++i) {
        double t = static_cast<double>(i) / b.rate;
        // Falls fast at first and only approaches to_hz. From 170 to 55 with a glide of 0.03, it
        // is at about 97 Hz after 30 ms.
        double hz = to_hz + (from_hz - to_hz) * std::exp(-t / glide_s);
        double v = body.sine(hz) * perc_env(t, 0.0015, decay);
        // The smack has its own 18 ms decay, so it stays short however long the body rings.
        v += smack_amp * smack.bandpass(rng.signed_unit()) * perc_env(t, 0.0005, 0.018);
        b.add(first + i, v);
    }
}

// ---- the cues -----------------------------------------------------------------------------

// Steady pitch after a tiny blip, so a ladder of pitches reads as rising notes.
Buf pop(int rate) {
    Buf b(rate, 0.08);
    Osc o(rate);
    double f0 = midi_hz(79);  // G5
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        // Starts 30% sharp and is about 11% sharp after 5 ms, so the ear takes the settled note as
        // the pitch.
        double hz = f0 * (1 + 0.3 * std::exp(-t / 0.005));
        // The phase is read and stepped by hand so that the three harmonics hang on one phase and
        // stay locked together while the pitch slides.
        double ph = o.phase;
        o.step(hz);
        double v = std::sin(kTwoPi * ph) + 0.35 * std::sin(2 * kTwoPi * ph) +
                   0.12 * std::sin(3 * kTwoPi * ph);
        b.s[i] = static_cast<float>(v * perc_env(t, 0.0015, 0.022));
    }
    finish(b, 0.7, 0.001, 0.01);
    return b;
}

// Two low, slightly sour buzzes.
Buf error(int rate) {
    Buf b(rate, 0.34);
    Osc a(rate), c(rate);
    Svf lp;
    OnePole soften;
    lp.set(750, 0.8, rate);
    soften.set(1800, rate);
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        // Two envelopes over one running tone: the first ends at 0.14 and the second runs from
        // 0.18 to 0.33, just inside the buffer.
        double env = hold_env(t, 0.006, 0.025, 0.14) + hold_env(t - 0.18, 0.006, 0.04, 0.15);
        // The two tones are about a semitone apart, which makes the sour beating.
        double v = 0.6 * a.square(110) + 0.5 * c.saw(116.5);
        b.s[i] = static_cast<float>(soften.lowpass(lp.lowpass(v)) * env);
    }
    finish(b, 0.65);
    return b;
}

// The second bell is a fifth higher, louder, and comes in while the first still rings.
Buf correct(int rate) {
    Buf b(rate, 0.75);
    add_bell(b, 0.0, midi_hz(84), 0.7, 0.22);   // C6
    add_bell(b, 0.085, midi_hz(91), 1.0, 0.3);  // G6
    finish(b, 0.7);
    return b;
}

// The held notes start where a fourth short one would, at 0.3, and ring until 0.89, which leaves
// the rest of the second to the bell and the fade.
Buf win_sfx(int rate) {
    Buf b(rate, 1.0);
    const double notes[] = {72, 76, 79};  // C5 E5 G5, then a held C6 + E6
    for (int k = 0; k < 3; ++k)
        add_chip_note(b, 0.1 * k, 0.09, midi_hz(notes[k]), 0.8);
    add_chip_note(b, 0.3, 0.55, midi_hz(84), 0.8, 0.012);
    add_chip_note(b, 0.3, 0.55, midi_hz(88), 0.5, 0.012);
    add_bell(b, 0.3, midi_hz(96), 0.25, 0.25);
    finish(b, 0.7);
    return b;
}

Buf win_music(int rate) {
    // An eighth note in seconds at 140 quarter notes a minute, about 0.214.
    constexpr double kEighth = 60.0 / 140 / 2;
    struct Note {
        double midi;
        int eighths;
    };
    static const Note melody[] = {{72, 1}, {76, 1}, {79, 1}, {84, 1}, {81, 1}, {77, 1}, {81, 1},
                                  {84, 1}, {79, 1}, {76, 1}, {72, 1}, {76, 1}, {74, 1}, {77, 1},
                                  {71, 1}, {74, 1}, {72, 2}, {79, 1}, {84, 3}};
    static const double bass[] = {48, 53, 48, 43, 48};  // C F C G C, one per bar
    // The buffer length follows from the melody, here 22 eighths or about 4.7 s, plus 0.6 s for
    // the last notes to ring out.
    int total = 0;
    for (const Note& n : melody)
        total += n.eighths;
    Buf b(rate, total * kEighth + 0.6);
    double at = 0;
    for (const Note& n : melody) {
        double len = n.eighths * kEighth;
        // Each note takes 90% of its slot, so repeated attacks stay apart; only notes longer than
        // an eighth get vibrato.
        add_chip_note(b, at, len * 0.9, midi_hz(n.midi), 0.55, n.eighths > 1 ? 0.01 : 0);
        at += len;
    }
    Rng rng(0x5EED0005);
    for (int q = 0; q < total / 2; ++q) {
        double t = q * 2 * kEighth;
        // Each root serves two quarter notes. The 11 quarters reach index 5, one past the table,
        // so the clamp keeps the last root sounding.
        double root = bass[std::min<std::size_t>(q / 2, std::size(bass) - 1)];
        add_bell(b, t, midi_hz(root), 0.5, 0.16);
        add_noise_tick(b, rng, t + kEighth, 8000, 1.2, 0.25, 0.012);  // off-beat hat
    }
    // By now `at` is the end of the melody, and three eighths back is where its last note begins.
    // Changing that note's length means changing this too.
    add_bell(b, at - 3 * kEighth, midi_hz(36), 0.6, 0.5);
    finish(b, 0.6, 0.002, 0.05);
    return b;
}

// "Ready, go": a quick pickup note and a bright landing over a rising swish.
Buf start(int rate) {
    Buf b(rate, 0.5);
    add_chip_note(b, 0.0, 0.07, midi_hz(79), 0.6);
    add_chip_note(b, 0.09, 0.3, midi_hz(91), 0.8, 0.01);
    add_bell(b, 0.09, midi_hz(91), 0.3, 0.2);
    Rng rng(0x5EED0006);
    Svf bp;
    for (std::size_t i = 0; i < b.at(0.22); ++i) {
        double t = b.t(i);
        // Retuned for every sample, as the swish crosses nearly three octaves in 0.2 s.
        bp.set(glide(700, 5000, t, 0.2), 1.4, rate);
        b.add(i, 0.35 * bp.bandpass(rng.signed_unit()) * hold_env(t, 0.08, 0.06, 0.22));
    }
    finish(b, 0.7);
    return b;
}

// Rumble and crackle, rendered past the loop length so the overhang can close the loop.
Buf fire_loop(int rate) {
    constexpr double kLoop = 2.0;
    constexpr double kFade = 0.12;
    // The extra 0.12 s is the overhang that make_seamless_loop blends into the head.
    Buf x(rate, kLoop + kFade);
    const std::size_t loop_n = static_cast<std::size_t>(kLoop * rate + 0.5);
    Rng rng(0x5EED0007);
    OnePole leak, rumble_lp, dc;
    leak.set(40, rate);
    rumble_lp.set(260, rate);
    dc.set(25, rate);
    Svf hiss;
    hiss.set(3000, 0.7, rate);
    for (std::size_t i = 0; i < x.n(); ++i) {
        // Swells with whole cycles per loop, so the overhang matches the head.
        double ph = static_cast<double>(i % loop_n) / loop_n;
        double swell = 1 + 0.3 * std::sin(kTwoPi * 3 * ph) + 0.2 * std::sin(kTwoPi * 7 * ph + 1);
        // The slow leak turns white noise into a deep rumble but shrinks it, hence the factor 8.
        // The 25 Hz high-pass then takes out the drift that would waste headroom.
        double rumble = dc.highpass(rumble_lp.lowpass(leak.lowpass(rng.signed_unit()) * 8));
        double air = hiss.bandpass(rng.signed_unit()) * (0.6 + 0.4 * std::sin(kTwoPi * 5 * ph));
        x.s[i] = static_cast<float>(rumble * swell * 1.6 + 0.05 * air);
    }
    int crackles = static_cast<int>(kLoop * 38);
    for (int c = 0; c < crackles; ++c) {
        // Starts at least 0.03 s before the end of the render, overhang included, so the crackle
        // runs on across the seam.
        double at = rng.range(0, kLoop + kFade - 0.03);
        // Cubed below, so most crackles are faint and a few are loud: r = 0.5 gives a level of
        // about 0.21 and r near 1 gives nearly 1.
        double r = rng.unit();
        add_noise_tick(x, rng, at, rng.range(1800, 6000), 1.1, 0.1 + 0.9 * r * r * r,
                       rng.range(0.0015, 0.005));
    }
    Buf b(rate, 0);
    b.s = make_seamless_loop(x.s, loop_n);
    // No fades here: they would put a dip at the seam on every turn. Scaling alone keeps the loop
    // closed.
    finish(b, 0.55, 0, 0);
    return b;
}

Buf boss_laugh(int rate) {
    Buf b(rate, 1.3);
    const double base[] = {108, 100, 93, 84};
    // Four bursts 0.27 s apart, each on a lower base. The first falls from about 121 to 92 Hz, and
    // the longer last one ends at 1.19 s, inside the buffer.
    for (int k = 0; k < 4; ++k) {
        VoicePlan p;
        p.length = k == 3 ? 0.38 : 0.2;
        p.pitch = {{0, base[k] * 1.12}, {p.length, base[k] * 0.85}};
        p.formant_scale = 0.82;
        p.breath_lead = 0.035;
        p.breath = 0.12;
        p.vibrato_hz = 7;
        p.vibrato_depth = 0.05;
        p.jitter = 0.02;
        p.sub = 0.6;
        p.attack = 0.012;
        p.release = k == 3 ? 0.2 : 0.06;
        // A seed for each burst, so their breath and wobble are not copies of each other.
        p.seed = 0x5EED0100 + k;
        render_voice(b, 0.27 * k, p);
    }
    finish(b, 0.7);
    return b;
}

// A big throat growling: low pitch, rough amplitude, throaty vowel.
Buf boss_1(int rate) {
    Buf b(rate, 1.15);
    VoicePlan p;
    p.length = 1.1;
    p.pitch = {{0, 68}, {0.25, 86}, {0.8, 72}, {1.1, 52}};
    p.from = kVowelO;
    p.to = kVowelA;
    p.formant_scale = 0.7;
    p.breath = 0.45;
    p.jitter = 0.05;
    p.sub = 0.8;
    p.growl_hz = 27;
    // Together with growl_hz, the level dips to 0.4 and back 27 times a second.
    p.growl_depth = 0.6;
    p.attack = 0.09;
    p.release = 0.35;
    p.seed = 0x5EED0201;
    render_voice(b, 0, p);
    finish(b, 0.7);
    return b;
}

// A dark brass stab: a low cluster under a closing filter, with a sub hit.
Buf boss_2(int rate) {
    Buf b(rate, 0.95);
    const double hz[] = {55, 58.27, 82.41, 110};
    // Spread starting phases keep the four saws from jumping at the same moment in the attack.
    Osc o[] = {Osc(rate, 0.1), Osc(rate, 0.4), Osc(rate, 0.7), Osc(rate, 0.2)};
    Osc sub(rate);
    Svf lp;
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        double v = 0;
        for (int k = 0; k < 4; ++k)
            v += o[k].saw(hz[k] * (1 + 0.002 * k * std::sin(9 * t)));
        // The cutoff closes from 4000 towards 300 Hz and has come down to about 1660 after 0.18 s,
        // so the stab opens bright and darkens.
        lp.set(300 + 3700 * std::exp(-t / 0.18), 2.2, rate);
        double env = perc_env(t, 0.006, 0.4);
        double s =
            lp.lowpass(v) * env + 1.2 * sub.sine(glide(70, 42, t, 0.3)) * perc_env(t, 0.003, 0.22);
        b.s[i] = static_cast<float>(s);
    }
    finish(b, 0.7);
    return b;
}

// A heavy impact, then a descending growl.
Buf boss_3(int rate) {
    Buf b(rate, 1.3);
    Rng rng(0x5EED0203);
    Osc drop(rate), growl(rate), am(rate);
    Svf dust, throat;
    dust.set(800, 0.7, rate);
    throat.set(420, 3, rate);
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        double v = 1.3 * drop.sine(glide(140, 38, t, 0.35)) * perc_env(t, 0.002, 0.3);
        v += 0.8 * dust.lowpass(rng.signed_unit()) * perc_env(t, 0.001, 0.08);
        // For the first 0.1 s the time given to glide is negative and the pitch holds at 92 Hz, so
        // the descent begins just as the envelope below lets the growl in.
        double g = growl.saw(glide(92, 48, t - 0.1, 1.1)) * (0.6 + 0.4 * am.sine(18));
        v += 0.9 * throat.bandpass(g) * hold_env(t - 0.1, 0.15, 0.4, 1.2);
        b.s[i] = static_cast<float>(v);
    }
    finish(b, 0.7);
    return b;
}

// A resonant rising sweep that ends in a sparkle.
Buf morph(int rate) {
    Buf b(rate, 1.05);
    Osc o[] = {Osc(rate, 0.0), Osc(rate, 0.33), Osc(rate, 0.66)};
    // The outer saws lie 0.7% either side of the middle one, for a thick, slowly beating sound.
    const double detune[] = {0.993, 1.0, 1.007};
    Svf lp;
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        double hz = glide(180, 1400, t, 0.85);
        double v = 0;
        for (int k = 0; k < 3; ++k)
            v += o[k].saw(hz * detune[k]);
        // The cutoff rides at 2.2 times the pitch, so the resonance stays near the second harmonic
        // all the way up, ending at 3080 Hz.
        lp.set(hz * 2.2, 4, rate);
        b.s[i] = static_cast<float>(lp.lowpass(v) * hold_env(t, 0.05, 0.15, 1.0) * (0.4 + 0.6 * t));
    }
    const double sparkle[] = {100, 103, 107, 110, 112};
    // The sparkle enters from 0.72 s on, before the sweep tops out at 0.85, so the two overlap.
    for (int k = 0; k < 5; ++k)
        add_bell(b, 0.72 + 0.05 * k, midi_hz(sparkle[k]), 0.2, 0.08);
    finish(b, 0.7);
    return b;
}

// A soft square sliding down, wavering more as it falls.
Buf player_death(int rate) {
    Buf b(rate, 1.15);
    Osc o(rate), body(rate), lfo(rate);
    OnePole soften;
    soften.set(1500, rate);
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        // The wobble grows from nothing to 3.5% as t reaches 1.
        double hz = glide(660, 110, t, 1.0) * (1 + 0.035 * smoothstep(t) * lfo.sine(6));
        double v = soften.lowpass(o.square(hz)) * 0.6 + body.sine(hz * 0.5) * 0.5;
        b.s[i] = static_cast<float>(v * hold_env(t, 0.01, 0.3, 1.12));
    }
    finish(b, 0.7);
    return b;
}

// A quick pentatonic run of high blips over a shimmer.
Buf buff(int rate) {
    Buf b(rate, 0.4);
    const double notes[] = {88, 91, 93, 96, 100};  // E6 G6 A6 C7 E7
    // Notes come faster than they die, so they blur into one run, and each is a little louder than
    // the last.
    for (int k = 0; k < 5; ++k)
        add_bell(b, 0.045 * k, midi_hz(notes[k]), 0.5 + 0.1 * k, 0.07);
    Rng rng(0x5EED0014);
    Svf hp;
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        hp.set(glide(3000, 9000, t, 0.3), 1.5, rate);
        // Despite the filter's name it is the band-pass output that is used, its centre rising
        // with the run.
        b.add(i, 0.12 * hp.bandpass(rng.signed_unit()) * hold_env(t, 0.05, 0.12, 0.35));
    }
    finish(b, 0.7);
    return b;
}

// A warbling "vwoop" up and away.
Buf teleport(int rate) {
    Buf b(rate, 0.55);
    Osc car(rate), lfo(rate), ring(rate);
    Rng rng(0x5EED0015);
    Svf swirl;
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        double u = t / 0.55;
        // The square of u makes the rise speed up: from 240 Hz it has climbed only 0.75 octave
        // halfway, but all three, to 1920 Hz, at the end.
        double hz = 240 * std::pow(2.0, 3 * u * u) * (1 + 0.08 * lfo.sine(24));
        double v = car.sine(hz) * (0.7 + 0.3 * ring.sine(37));
        swirl.set(hz * 2, 3, rate);
        v += 0.22 * swirl.bandpass(rng.signed_unit());
        b.s[i] = static_cast<float>(v * hold_env(t, 0.03, 0.12, 0.55));
    }
    finish(b, 0.7);
    return b;
}

// A katana cutting air: band-passed noise whose centre sweeps up and back down.
Buf swoosh(int rate, double len, double lo, double hi, double end, double q, std::uint64_t seed) {
    Buf b(rate, len);
    Rng rng(seed);
    Svf bp1, bp2;  // two in a row, so the sweep is heard as a pitch, not just a hiss
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        double u = t / len;
        // Up for the first 40% and down for the rest. Both branches give hi at 0.4, so the sweep
        // has no jump.
        double hz = u < 0.4 ? glide(lo, hi, u, 0.4) : glide(hi, end, u - 0.4, 0.6);
        bp1.set(hz, q, rate);
        bp2.set(hz, q, rate);
        // The power 0.7 pulls the loudest point forward to about 37% of the length, close to the
        // top of the sweep.
        double env = std::pow(std::sin(kPi * std::pow(u, 0.7)), 2);
        b.s[i] = static_cast<float>(bp2.bandpass(bp1.bandpass(rng.signed_unit())) * env);
    }
    finish(b, 0.7);
    return b;
}

// The buffer holds the five decays add_thump renders and 10 ms more. The fade-in is cut to 0.5 ms
// because the usual 2 ms would soften the blow.
Buf punch(int rate, double from_hz, double to_hz, double decay, double smack_hz,
          std::uint64_t seed) {
    Buf b(rate, decay * 5 + 0.01);
    Rng rng(seed);
    add_thump(b, rng, 0, from_hz, to_hz, 0.03, decay, smack_hz, 0.9);
    finish(b, 0.7, 0.0005);
    return b;
}

// A body landing: a deep falling thump, a rumble and a little scattered dirt.
Buf hit_ground(int rate, double from_hz, double decay, std::uint64_t seed) {
    Buf b(rate, decay * 5 + 0.05);
    Rng rng(seed);
    add_thump(b, rng, 0, from_hz, 32, 0.08, decay, 500, 0.5);
    Svf lp;
    lp.set(320, 0.7, rate);
    for (std::size_t i = 0; i < b.n(); ++i) {
        b.add(i, 1.5 * lp.lowpass(rng.signed_unit()) * perc_env(b.t(i), 0.003, 0.12));
    }
    // A few grains at random moments after the impact, drawn from the same generator as the thump
    // and the rumble.
    for (int k = 0; k < 4; ++k) {
        add_noise_tick(b, rng, rng.range(0.02, 0.16), rng.range(1500, 3500), 1.5, 0.15, 0.006);
    }
    finish(b, 0.7, 0.0005);
    return b;
}

// Something hard bouncing: a knock and a couple of smaller bounces.
Buf object_hit_ground(int rate, const std::vector<double>& modes, const std::vector<double>& hits,
                      double decay, std::uint64_t seed) {
    // hits must not be empty and must be in rising order, since the last one sets the length: 0.23
    // + 8 * 0.035 + 0.01 is 0.52 s. Each bounce has half the level of the one before.
    Buf b(rate, hits.back() + decay * 8 + 0.01);
    Rng rng(seed);
    for (std::size_t k = 0; k < hits.size(); ++k) {
        add_knock(b, rng, hits[k], std::pow(0.5, static_cast<double>(k)), modes, decay);
    }
    finish(b, 0.7, 0.0005);
    return b;
}

// The 20 ms after the voice leave the closing fade mostly silence to work on, so it does not clip
// the ending.
Buf voice_clip(int rate, const VoicePlan& p) {
    Buf b(rate, p.length + 0.02);
    render_voice(b, 0, p);
    finish(b, 0.7);
    return b;
}

// Variant 1 is the first recipe and any other number the second. The variant also goes into the
// seed, so the noise differs too; the two attack voices work the same way.
VoicePlan enemy_scream(int variant) {
    VoicePlan p;
    if (variant == 1) {
        p.length = 0.7;
        p.pitch = {{0, 260}, {0.2, 420}, {0.7, 300}};
        p.from = kVowelA;
        p.to = kVowelE;
        p.sub = 0.25;
    } else {
        p.length = 0.6;
        p.pitch = {{0, 330}, {0.15, 480}, {0.6, 220}};
        p.from = kVowelI;
        p.to = kVowelA;
        p.sub = 0.4;
    }
    p.breath = 0.3;
    p.jitter = 0.03;
    p.vibrato_hz = 9;
    p.vibrato_depth = 0.04;
    p.attack = 0.03;
    p.release = 0.18;
    p.seed = 0x5EED0300 + variant;
    return p;
}

// "Hyaah": a breath, then a strong vowel that rises and falls.
VoicePlan medium_attack_voice(int variant) {
    VoicePlan p;
    p.breath_lead = 0.05;
    p.breath = 0.1;
    p.attack = 0.02;
    p.release = 0.12;
    p.jitter = 0.015;
    if (variant == 1) {
        p.length = 0.42;
        p.pitch = {{0, 135}, {0.12, 152}, {0.42, 112}};
        p.from = kVowelA;
        p.to = kVowelA;
    } else {
        p.length = 0.38;
        p.pitch = {{0, 118}, {0.1, 142}, {0.38, 100}};
        p.from = kVowelO;
        p.to = kVowelA;
        p.formant_scale = 0.94;
    }
    p.seed = 0x5EED0400 + variant;
    return p;
}

// "Hup" / "ha!": a clipped grunt.
VoicePlan short_attack_voice(int variant) {
    VoicePlan p;
    p.breath_lead = 0.02;
    p.breath = 0.08;
    p.attack = 0.008;
    p.release = 0.025;
    if (variant == 1) {
        p.length = 0.16;
        p.pitch = {{0, 152}, {0.16, 128}};
        p.from = kVowelU;
        p.to = kVowelU;
    } else {
        p.length = 0.18;
        p.pitch = {{0, 168}, {0.18, 138}};
        p.from = kVowelE;
        p.to = kVowelA;
    }
    p.seed = 0x5EED0500 + variant;
    return p;
}

// Takes the buffer by value and empties it into the clip, so passing a temporary copies no
// samples.
engine::ClipPtr make_clip(std::string name, Buf b, bool loop = false) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = std::move(name);
    clip->sample_rate = b.rate;
    clip->samples = std::move(b.s);
    clip->loop = loop;
    return clip;
}

// Low byte first by hand, as WAV wants it, whatever the byte order of the machine.
void put_u16(std::ofstream& f, std::uint16_t v) {
    char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    f.write(b, 2);
}

void put_u32(std::ofstream& f, std::uint32_t v) {
    char b[4];
    for (int i = 0; i < 4; ++i)
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    f.write(b, 4);
}

}  // namespace

// Cuts the render to loop_length, blends what lies beyond into the head, and turns the result to a
// quiet start. A render no longer than the loop has nothing to blend and is only turned.
std::vector<float> make_seamless_loop(const std::vector<float>& rendered, std::size_t loop_length) {
    loop_length = std::min(loop_length, rendered.size());
    std::vector<float> out(rendered.begin(),
                           rendered.begin() + static_cast<std::ptrdiff_t>(loop_length));
    // The overhang continues the last sample, so fading it in over the head makes the head
    // continue the last sample too. Equal-power weights keep unrelated noise at one level.
    const std::size_t fade = std::min(rendered.size() - loop_length, loop_length);
    for (std::size_t i = 0; i < fade; ++i) {
        // The angle runs from just above 0 to just below a quarter turn. The loop thus opens on
        // the overhang and has gone over to its own samples where the fade ends; the squares of
        // both weights add up to 1.
        double w = (static_cast<double>(i) + 0.5) / static_cast<double>(fade) * kPi / 2;
        out[i] =
            static_cast<float>(rendered[i] * std::sin(w) + rendered[loop_length + i] * std::cos(w));
    }
    // Start where the wave is quiet and flat: turning a seamless loop keeps it seamless, and the
    // first play then begins from silence instead of a click.
    std::size_t best = 0;
    double best_score = 1e9;
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        // Adds the level and the step to the next sample, as a zero crossing on a steep slope
        // would still click. With fewer than two samples the loop is skipped and nothing is
        // turned.
        double score = std::fabs(out[i]) + std::fabs(out[i + 1] - out[i]);
        if (score < best_score) {
            best_score = score;
            best = i;
        }
    }
    std::rotate(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(best), out.end());
    return out;
}

// Renders the whole set afresh on each call and keeps nothing, so callers should hold on to the
// result. A rate of 0 or below becomes 44100.
std::vector<engine::ClipPtr> make_cue_clips(int sample_rate) {
    const int r = sample_rate > 0 ? sample_rate : 44100;
    std::vector<engine::ClipPtr> clips;
    clips.push_back(make_clip("pop", pop(r)));
    clips.push_back(make_clip("error", error(r)));
    clips.push_back(make_clip("correct", correct(r)));
    clips.push_back(make_clip("win_sfx", win_sfx(r)));
    clips.push_back(make_clip("win_music", win_music(r)));
    clips.push_back(make_clip("start", start(r)));
    // The one clip marked as a loop; the others play once.
    clips.push_back(make_clip("fire_loop", fire_loop(r), true));
    clips.push_back(make_clip("boss_laugh", boss_laugh(r)));
    clips.push_back(make_clip("boss_1", boss_1(r)));
    clips.push_back(make_clip("boss_2", boss_2(r)));
    clips.push_back(make_clip("boss_3", boss_3(r)));
    clips.push_back(make_clip("morph", morph(r)));
    clips.push_back(make_clip("player_death", player_death(r)));
    clips.push_back(make_clip("buff", buff(r)));
    clips.push_back(make_clip("teleport", teleport(r)));
    // After the rate come the length, the start, top and end of the sweep in Hz, the filter's q
    // and the seed. The numbered variants of a cue differ only in such arguments.
    clips.push_back(make_clip("swoosh_1", swoosh(r, 0.24, 600, 3200, 900, 1.8, 0x5EED0601)));
    clips.push_back(make_clip("swoosh_2", swoosh(r, 0.30, 400, 2400, 700, 2.5, 0x5EED0602)));
    clips.push_back(make_clip("swoosh_3", swoosh(r, 0.20, 900, 4200, 1500, 1.4, 0x5EED0603)));
    clips.push_back(make_clip("punch_1", punch(r, 170, 55, 0.05, 900, 0x5EED0701)));
    clips.push_back(make_clip("punch_2", punch(r, 140, 48, 0.065, 700, 0x5EED0702)));
    clips.push_back(make_clip("punch_3", punch(r, 200, 65, 0.04, 1300, 0x5EED0703)));
    clips.push_back(make_clip("hit_ground_1", hit_ground(r, 95, 0.1, 0x5EED0801)));
    clips.push_back(make_clip("hit_ground_2", hit_ground(r, 75, 0.13, 0x5EED0802)));
    clips.push_back(
        make_clip("object_hit_ground_1",
                  object_hit_ground(r, {420, 1130, 1960}, {0, 0.14, 0.23}, 0.035, 0x5EED0901)));
    clips.push_back(make_clip(
        "object_hit_ground_2",
        object_hit_ground(r, {620, 1710, 2950}, {0, 0.11, 0.19, 0.25}, 0.06, 0x5EED0902)));
    clips.push_back(make_clip("enemy_scream_1", voice_clip(r, enemy_scream(1))));
    clips.push_back(make_clip("enemy_scream_2", voice_clip(r, enemy_scream(2))));
    clips.push_back(make_clip("medium_attack_voice_1", voice_clip(r, medium_attack_voice(1))));
    clips.push_back(make_clip("medium_attack_voice_2", voice_clip(r, medium_attack_voice(2))));
    clips.push_back(make_clip("short_attack_voice_1", voice_clip(r, short_attack_voice(1))));
    clips.push_back(make_clip("short_attack_voice_2", voice_clip(r, short_attack_voice(2))));
    return clips;
}

// The clips are shared pointers under their own names. emplace keeps the first of two equal names,
// so a new cue needs a name of its own.
std::map<std::string, engine::ClipPtr> make_cue_clip_map(int sample_rate) {
    std::map<std::string, engine::ClipPtr> map;
    for (engine::ClipPtr& clip : make_cue_clips(sample_rate))
        map.emplace(clip->name, clip);
    return map;
}

// Replaces any file at path and gives false if it cannot be opened or a write fails. The clip's
// name and loop flag are not stored.
bool write_wav(const std::string& path, const engine::AudioClip& clip) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    const std::uint32_t rate = static_cast<std::uint32_t>(std::max(1, clip.sample_rate));
    const std::uint32_t data_bytes = static_cast<std::uint32_t>(clip.samples.size() * 2);
    f.write("RIFF", 4);
    // The size leaves out the first 8 bytes of the file: 4 for WAVE, 24 for the fmt chunk and 8
    // for the data header make 36, plus the samples.
    put_u32(f, 36 + data_bytes);
    f.write("WAVEfmt ", 8);
    put_u32(f, 16);  // fmt chunk size
    put_u16(f, 1);   // PCM
    put_u16(f, 1);   // mono
    put_u32(f, rate);
    put_u32(f, rate * 2);  // bytes per second
    put_u16(f, 2);         // block align
    put_u16(f, 16);        // bits per sample
    f.write("data", 4);
    put_u32(f, data_bytes);
    for (float v : clip.samples) {
        // Clamped first, since a value beyond full scale would wrap to the opposite sign in 16
        // bits. 1.0 becomes 32767, -1.0 becomes -32767 and 0.5 becomes 16384.
        double c = std::clamp(static_cast<double>(v), -1.0, 1.0);
        auto s = static_cast<std::int16_t>(std::lround(c * 32767.0));
        put_u16(f, static_cast<std::uint16_t>(s));
    }
    // Pushes out what is still buffered, so that a full disk shows in the stream's state before it
    // is tested.
    f.flush();
    return static_cast<bool>(f);
}

}  // namespace audio
