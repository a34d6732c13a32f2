/*
 * Builds the sound cues from oscillators, noise, filters and envelopes. Each cue's render function
 * fills a Buf and ends with finish, which sets the level. recipes pairs those functions with a
 * name and a length, and make_cue_clips turns each pair into a clip that carries its length at
 * once and a closure that renders the samples. Because the length is fixed before rendering, a
 * change to a cue's timing usually needs its length changed too. Inside a render function, a loop
 * that assigns samples has to run before the calls that mix notes on top.
 */
#include "presentation/cue_recipes.hpp"

#include <functional>

#include "engine/synth.hpp"

namespace presentation {

using namespace engine::synth;

namespace {

// ---- the cues -----------------------------------------------------------------------------

// Steady pitch after a tiny blip, so a ladder of pitches reads as rising notes.
void pop(Buf& b) {
    const int rate = b.rate;
    Osc o(rate);
    double f0 = midi_hz(79);  // G5
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        // The blip starts at 1.3 times the base pitch and its excess shrinks by e every 5 ms:
        // about 11% after 5 ms and 0.2% after 25 ms.
        double hz = f0 * (1 + 0.3 * std::exp(-t / 0.005));
        // All three partials read this one phase, so they stay exact harmonics while hz moves.
        double ph = o.phase;
        o.step(hz);
        double v = std::sin(kTwoPi * ph) + 0.35 * std::sin(2 * kTwoPi * ph) +
                   0.12 * std::sin(3 * kTwoPi * ph);
        b.s[i] = static_cast<float>(v * perc_env(t, 0.0015, 0.022));
    }
    finish(b, 0.7, 0.001, 0.01);
}

// Two low, slightly sour buzzes.
void error(Buf& b) {
    const int rate = b.rate;
    Osc a(rate), c(rate);
    Svf lp;
    OnePole soften;
    lp.set(750, 0.8, rate);
    soften.set(1800, rate);
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        // The second buzz is a second envelope delayed by 0.18 s over the same running
        // oscillators. It is handed negative times until then, so this relies on hold_env being
        // silent before zero.
        double env = hold_env(t, 0.006, 0.025, 0.14) + hold_env(t - 0.18, 0.006, 0.04, 0.15);
        // The two pitches are 6.5 Hz apart, roughly a semitone, and that clash makes the buzz
        // sour.
        double v = 0.6 * a.square(110) + 0.5 * c.saw(116.5);
        b.s[i] = static_cast<float>(soften.lowpass(lp.lowpass(v)) * env);
    }
    finish(b, 0.65);
}

void correct(Buf& b) {
    // Notes 84 and 91 are seven semitones apart, a rising fifth, with the second bell entering 85
    // ms after the first.
    add_bell(b, 0.0, midi_hz(84), 0.7, 0.22);   // C6
    add_bell(b, 0.085, midi_hz(91), 1.0, 0.3);  // G6
    finish(b, 0.7);
}

// A short bright sparkle: a bell with a quick upper twinkle, kept under the win fanfare.
void star(Buf& b) {
    add_bell(b, 0.0, midi_hz(88), 0.8, 0.18);   // E6
    add_bell(b, 0.05, midi_hz(95), 0.5, 0.16);  // B6
    finish(b, 0.6);
}

// The pickup notes start at 0, 0.1 and 0.2 s and last 0.09 s, which leaves a 10 ms gap before the
// next. The held notes run from 0.3 to 0.85 s, inside the recipe's 1.0 s.
void win_sfx(Buf& b) {
    const double notes[] = {72, 76, 79};  // C5 E5 G5, then a held C6 + E6
    for (int k = 0; k < 3; ++k)
        add_chip_note(b, 0.1 * k, 0.09, midi_hz(notes[k]), 0.8);
    add_chip_note(b, 0.3, 0.55, midi_hz(84), 0.8, 0.012);
    add_chip_note(b, 0.3, 0.55, midi_hz(88), 0.5, 0.012);
    add_bell(b, 0.3, midi_hz(96), 0.25, 0.25);
    finish(b, 0.7);
}

// Seconds in an eighth note at 140 beats a minute: 60 / 140 is a beat of about 0.429 s, and half
// of it is about 0.214 s.
constexpr double kEighth = 60.0 / 140 / 2;
struct Note {
    double midi;
    int eighths;
};
// Pitch and length of each melody note, played back to back. The table also sets the clip's length
// and the number of bass beats, so an edit here moves them too.
constexpr Note kWinMelody[] = {{72, 1}, {76, 1}, {79, 1}, {84, 1}, {81, 1}, {77, 1}, {81, 1},
                               {84, 1}, {79, 1}, {76, 1}, {72, 1}, {76, 1}, {74, 1}, {77, 1},
                               {71, 1}, {74, 1}, {72, 2}, {79, 1}, {84, 3}};

// Sums to 22 for the present melody: sixteen single eighths, then 2, 1 and 3.
constexpr int win_music_eighths() {
    int total = 0;
    for (const Note& n : kWinMelody)
        total += n.eighths;
    return total;
}

// 22 eighths take about 4.71 s, and the extra 0.6 s leaves room for the last notes to ring, about
// 5.31 s in all.
constexpr double win_music_seconds() {
    return win_music_eighths() * kEighth + 0.6;
}

void win_music(Buf& b) {
    static const double bass[] = {48, 53, 48, 43, 48};  // C F C G C, one per bar
    const int total = win_music_eighths();
    double at = 0;
    for (const Note& n : kWinMelody) {
        double len = n.eighths * kEighth;
        // A note sounds for 90% of its slot, so repeated or neighbouring notes stay separate,
        // while `at` still advances by the whole slot.
        add_chip_note(b, at, len * 0.9, midi_hz(n.midi), 0.55, n.eighths > 1 ? 0.01 : 0);
        at += len;
    }
    Rng rng(0x5EED0005);
    // Steps in quarter notes: 22 eighths give 11 passes. An odd total would leave its last eighth
    // without a bass note or hat.
    for (int q = 0; q < total / 2; ++q) {
        double t = q * 2 * kEighth;
        // Each root lasts two quarters. The eleventh pass has q / 2 = 5, one past the table's end,
        // so the clamp keeps it on the last root.
        double root = bass[std::min<std::size_t>(q / 2, std::size(bass) - 1)];
        add_bell(b, t, midi_hz(root), 0.5, 0.16);
        add_noise_tick(b, rng, t + kEighth, 8000, 1.2, 0.25, 0.012);  // off-beat hat
    }
    // `at` is now the end of the melody, so three eighths back is the start of the final note. The
    // 3 must match that note's length in kWinMelody or the low bell misses it.
    add_bell(b, at - 3 * kEighth, midi_hz(36), 0.6, 0.5);
    finish(b, 0.6, 0.002, 0.05);
}

// "Ready, go": a quick pickup note and a bright landing over a rising swish.
void start(Buf& b) {
    const int rate = b.rate;
    add_chip_note(b, 0.0, 0.07, midi_hz(79), 0.6);
    add_chip_note(b, 0.09, 0.3, midi_hz(91), 0.8, 0.01);
    add_bell(b, 0.09, midi_hz(91), 0.3, 0.2);
    Rng rng(0x5EED0006);
    Svf bp;
    // The swish covers only the first 0.22 s, and it is added rather than assigned because the
    // notes are already in the buffer.
    for (std::size_t i = 0; i < b.at(0.22); ++i) {
        double t = b.t(i);
        // The filter is retuned for every sample, since its centre climbs from 700 to 5000 Hz over
        // 0.2 s.
        bp.set(glide(700, 5000, t, 0.2), 1.4, rate);
        b.add(i, 0.35 * bp.bandpass(rng.signed_unit()) * hold_env(t, 0.08, 0.06, 0.22));
    }
    finish(b, 0.7);
}

// Rumble and crackle, rendered past the loop length so the overhang can close the loop.
constexpr double kFireLoop = 2.0;

void fire_loop(Buf& b) {
    constexpr double kLoop = kFireLoop;
    constexpr double kFade = 0.12;
    const int rate = b.rate;
    // The work happens in a longer scratch buffer of 2.12 s. At 44100 Hz that is 88200 loop
    // samples and 5292 of overhang.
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
        // The two sines add at most 0.5 either way, so the swell stays between 0.5 and 1.5 and
        // never flips the rumble's sign. The 3, 7 and 5 cycles here and below must stay whole
        // numbers, or the level would jump where the loop wraps.
        double swell = 1 + 0.3 * std::sin(kTwoPi * 3 * ph) + 0.2 * std::sin(kTwoPi * 7 * ph + 1);
        // Low-passing noise at 40 Hz leaves little of it, hence the gain of 8. The 260 Hz stage
        // then rounds it off and the 25 Hz high-pass removes slow drift that would use up
        // headroom.
        double rumble = dc.highpass(rumble_lp.lowpass(leak.lowpass(rng.signed_unit()) * 8));
        double air = hiss.bandpass(rng.signed_unit()) * (0.6 + 0.4 * std::sin(kTwoPi * 5 * ph));
        x.s[i] = static_cast<float>(rumble * swell * 1.6 + 0.05 * air);
    }
    int crackles = static_cast<int>(kLoop * 38);
    for (int c = 0; c < crackles; ++c) {
        // Stops 0.03 s short of the buffer's end so that the last crackle has room to die away.
        double at = rng.range(0, kLoop + kFade - 0.03);
        double r = rng.unit();
        // Cubing r makes loud crackles rare: r of 0.5 gives a level of about 0.21, and only r near
        // 1 comes close to full level.
        add_noise_tick(x, rng, at, rng.range(1800, 6000), 1.1, 0.1 + 0.9 * r * r * r,
                       rng.range(0.0015, 0.005));
    }
    // Replaces the samples of b outright, so anything mixed into b before this point would be
    // lost.
    b.s = make_seamless_loop(x.s, loop_n);
    finish(b, 0.55, 0, 0);
}

void boss_laugh(Buf& b) {
    const double base[] = {108, 100, 93, 84};
    // Syllables start 0.27 s apart. The first three last 0.2 s, leaving short gaps, and the longer
    // last one runs from 0.81 to 1.19 s, inside the 1.3 s clip.
    for (int k = 0; k < 4; ++k) {
        VoicePlan p;
        p.length = k == 3 ? 0.38 : 0.2;
        // Points are time and pitch in Hz. Each syllable falls as it goes: the first slides from
        // about 121 to 92 Hz, and the lower bases carry the whole laugh downward.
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
        // A separate seed per syllable keeps the breath and jitter from repeating exactly.
        p.seed = 0x5EED0100 + k;
        render_voice(b, 0.27 * k, p);
    }
    finish(b, 0.7);
}

// A big throat growling: low pitch, rough amplitude, throaty vowel.
void boss_1(Buf& b) {
    VoicePlan p;
    p.length = 1.1;
    // The last point sits at p.length, so the pitch goes on moving until the voice ends. Changing
    // the length means moving this point as well.
    p.pitch = {{0, 68}, {0.25, 86}, {0.8, 72}, {1.1, 52}};
    p.from = kVowelO;
    p.to = kVowelA;
    p.formant_scale = 0.7;
    p.breath = 0.45;
    p.jitter = 0.05;
    p.sub = 0.8;
    p.growl_hz = 27;
    p.growl_depth = 0.6;
    p.attack = 0.09;
    p.release = 0.35;
    p.seed = 0x5EED0201;
    render_voice(b, 0, p);
    finish(b, 0.7);
}

// A dark brass stab: a low cluster under a closing filter, with a sub hit.
void boss_2(Buf& b) {
    const int rate = b.rate;
    // The first two pitches are a semitone apart and beat about three times a second, which gives
    // the stab its menace.
    const double hz[] = {55, 58.27, 82.41, 110};
    // Different starting phases keep the saws from all jumping on the same sample at the attack.
    Osc o[] = {Osc(rate, 0.1), Osc(rate, 0.4), Osc(rate, 0.7), Osc(rate, 0.2)};
    Osc sub(rate);
    Svf lp;
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        double v = 0;
        // The waver grows with k: the lowest voice holds still and the highest drifts by up to
        // 0.6%.
        for (int k = 0; k < 4; ++k)
            v += o[k].saw(hz[k] * (1 + 0.002 * k * std::sin(9 * t)));
        // The cutoff opens at 4000 Hz, is down to about 1660 Hz after 0.18 s and settles towards
        // 300 Hz.
        lp.set(300 + 3700 * std::exp(-t / 0.18), 2.2, rate);
        double env = perc_env(t, 0.006, 0.4);
        // The sub is added after the low-pass with a shorter envelope of its own, so the closing
        // filter does not shape the hit.
        double s =
            lp.lowpass(v) * env + 1.2 * sub.sine(glide(70, 42, t, 0.3)) * perc_env(t, 0.003, 0.22);
        b.s[i] = static_cast<float>(s);
    }
    finish(b, 0.7);
}

// A heavy impact, then a descending growl.
void boss_3(Buf& b) {
    const int rate = b.rate;
    Rng rng(0x5EED0203);
    Osc drop(rate), growl(rate), am(rate);
    Svf dust, throat;
    dust.set(800, 0.7, rate);
    throat.set(420, 3, rate);
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        double v = 1.3 * drop.sine(glide(140, 38, t, 0.35)) * perc_env(t, 0.002, 0.3);
        v += 0.8 * dust.lowpass(rng.signed_unit()) * perc_env(t, 0.001, 0.08);
        // The 18 Hz sine moves the saw's level between 0.2 and 1.0, and that flutter is heard as
        // roughness.
        double g = growl.saw(glide(92, 48, t - 0.1, 1.1)) * (0.6 + 0.4 * am.sine(18));
        // The growl's pitch and envelope both run 0.1 s late, so the impact is heard first.
        v += 0.9 * throat.bandpass(g) * hold_env(t - 0.1, 0.15, 0.4, 1.2);
        b.s[i] = static_cast<float>(v);
    }
    finish(b, 0.7);
}

// A resonant rising sweep that ends in a sparkle.
void morph(Buf& b) {
    const int rate = b.rate;
    Osc o[] = {Osc(rate, 0.0), Osc(rate, 0.33), Osc(rate, 0.66)};
    // The outer saws sit 0.7% below and above the middle one, which thickens the tone by slow
    // beating.
    const double detune[] = {0.993, 1.0, 1.007};
    Svf lp;
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        double hz = glide(180, 1400, t, 0.85);
        double v = 0;
        for (int k = 0; k < 3; ++k)
            v += o[k].saw(hz * detune[k]);
        // The cutoff follows the pitch at 2.2 times its frequency, from 396 to 3080 Hz, so the
        // resonance rises with the sweep.
        lp.set(hz * 2.2, 4, rate);
        b.s[i] = static_cast<float>(lp.lowpass(v) * hold_env(t, 0.05, 0.15, 1.0) * (0.4 + 0.6 * t));
    }
    const double sparkle[] = {100, 103, 107, 110, 112};
    // These bells are mixed in after the loop because it assigns every sample and would erase
    // them. They start between 0.72 and 0.92 s, around the top of the sweep at 0.85 s.
    for (int k = 0; k < 5; ++k)
        add_bell(b, 0.72 + 0.05 * k, midi_hz(sparkle[k]), 0.2, 0.08);
    finish(b, 0.7);
}

// A soft square sliding down, wavering more as it falls.
void player_death(Buf& b) {
    const int rate = b.rate;
    Osc o(rate), body(rate), lfo(rate);
    OnePole soften;
    soften.set(1500, rate);
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        // smoothstep fades the 6 Hz waver in, from none at the start to 3.5% after one second, as
        // the pitch falls from 660 to 110 Hz.
        double hz = glide(660, 110, t, 1.0) * (1 + 0.035 * smoothstep(t) * lfo.sine(6));
        // The sine runs an octave below the square and skips the filter, which keeps weight under
        // the softened tone.
        double v = soften.lowpass(o.square(hz)) * 0.6 + body.sine(hz * 0.5) * 0.5;
        b.s[i] = static_cast<float>(v * hold_env(t, 0.01, 0.3, 1.12));
    }
    finish(b, 0.7);
}

// A quick pentatonic run of high blips over a shimmer.
void buff(Buf& b) {
    const int rate = b.rate;
    const double notes[] = {88, 91, 93, 96, 100};  // E6 G6 A6 C7 E7
    for (int k = 0; k < 5; ++k)
        add_bell(b, 0.045 * k, midi_hz(notes[k]), 0.5 + 0.1 * k, 0.07);
    Rng rng(0x5EED0014);
    Svf hp;
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        hp.set(glide(3000, 9000, t, 0.3), 1.5, rate);
        // Added rather than assigned, as the bells written above share these samples.
        b.add(i, 0.12 * hp.bandpass(rng.signed_unit()) * hold_env(t, 0.05, 0.12, 0.35));
    }
    finish(b, 0.7);
}

// A warbling "vwoop" up and away.
void teleport(Buf& b) {
    const int rate = b.rate;
    Osc car(rate), lfo(rate), ring(rate);
    Rng rng(0x5EED0015);
    Svf swirl;
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        // The 0.55 is the clip's length in recipes, so u runs from 0 to 1 over the clip; the two
        // must change together.
        double u = t / 0.55;
        // Rises 3 * u * u octaves, slowly and then fast: 240 Hz at the start, about 404 Hz halfway
        // and 1920 Hz at the end, before the 8% warble.
        double hz = 240 * std::pow(2.0, 3 * u * u) * (1 + 0.08 * lfo.sine(24));
        double v = car.sine(hz) * (0.7 + 0.3 * ring.sine(37));
        swirl.set(hz * 2, 3, rate);
        v += 0.22 * swirl.bandpass(rng.signed_unit());
        b.s[i] = static_cast<float>(v * hold_env(t, 0.03, 0.12, 0.55));
    }
    finish(b, 0.7);
}

// A katana cutting air: band-passed noise whose centre sweeps up and back down.
void swoosh(Buf& b, double len, double lo, double hi, double end, double q, std::uint64_t seed) {
    const int rate = b.rate;
    Rng rng(seed);
    Svf bp1, bp2;  // two in a row, so the sweep is heard as a pitch, not just a hiss
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        double u = t / len;
        // The centre peaks 40% of the way in. For swoosh_1 it climbs from 600 to 3200 Hz in the
        // first 0.096 s, then falls to 900 Hz.
        double hz = u < 0.4 ? glide(lo, hi, u, 0.4) : glide(hi, end, u - 0.4, 0.6);
        bp1.set(hz, q, rate);
        bp2.set(hz, q, rate);
        // The squared sine is zero at both ends. The power of 0.7 pulls its peak forward from u
        // 0.5 to about 0.37, just ahead of the highest pitch.
        double env = std::pow(std::sin(kPi * std::pow(u, 0.7)), 2);
        b.s[i] = static_cast<float>(bp2.bandpass(bp1.bandpass(rng.signed_unit())) * env);
    }
    finish(b, 0.7);
}

// Grows with the decay so a slower thump is not cut off: 0.05 gives 0.26 s. The recipe must pass
// the same decay here and to punch.
constexpr double punch_seconds(double decay) {
    return decay * 5 + 0.01;
}

void punch(Buf& b, double from_hz, double to_hz, double decay, double smack_hz,
           std::uint64_t seed) {
    Rng rng(seed);
    add_thump(b, rng, 0, from_hz, to_hz, 0.03, decay, smack_hz, 0.9);
    finish(b, 0.7, 0.0005);
}

// A body landing: a deep falling thump, a rumble and a little scattered dirt.
constexpr double hit_ground_seconds(double decay) {
    // A decay of 0.1 gives 0.55 s and 0.13 gives 0.7 s, both well beyond the last possible dirt
    // tick at 0.16 s.
    return decay * 5 + 0.05;
}

void hit_ground(Buf& b, double from_hz, double decay, std::uint64_t seed) {
    const int rate = b.rate;
    Rng rng(seed);
    add_thump(b, rng, 0, from_hz, 32, 0.08, decay, 500, 0.5);
    Svf lp;
    lp.set(320, 0.7, rate);
    for (std::size_t i = 0; i < b.n(); ++i) {
        b.add(i, 1.5 * lp.lowpass(rng.signed_unit()) * perc_env(b.t(i), 0.003, 0.12));
    }
    // The rumble above draws one random number per sample from the same generator, so where these
    // ticks fall depends on the sample rate as well as the seed.
    for (int k = 0; k < 4; ++k) {
        add_noise_tick(b, rng, rng.range(0.02, 0.16), rng.range(1500, 3500), 1.5, 0.15, 0.006);
    }
    finish(b, 0.7, 0.0005);
}

// Something hard bouncing: a knock and a couple of smaller bounces.
double object_hit_ground_seconds(const std::vector<double>& hits, double decay) {
    // Needs a non-empty list in ascending order, since the last entry is taken as the latest hit.
    // hits_1 with 0.035 gives 0.23 + 0.28 + 0.01 = 0.52 s.
    return hits.back() + decay * 8 + 0.01;
}

void object_hit_ground(Buf& b, const std::vector<double>& modes, const std::vector<double>& hits,
                       double decay, std::uint64_t seed) {
    Rng rng(seed);
    for (std::size_t k = 0; k < hits.size(); ++k) {
        // Each bounce gets half the strength of the one before: 1, 0.5, 0.25, 0.125.
        add_knock(b, rng, hits[k], std::pow(0.5, static_cast<double>(k)), modes, decay);
    }
    finish(b, 0.7, 0.0005);
}

double voice_seconds(const VoicePlan& p) {
    return p.length + 0.02;
}

void voice_clip(Buf& b, const VoicePlan& p) {
    render_voice(b, 0, p);
    finish(b, 0.7);
}

// Any variant other than 1 takes the second shape, but the number also goes into the seed, so a
// third variant would differ only in its noise. The other two voice builders work the same way.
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
        // Both ends use the same vowel, so this variant holds it while the other one opens from O
        // to A.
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
    // The release is far shorter than the medium voice's 0.12 s, which is what clips the grunt.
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

// Each cue's length is part of its recipe's entry, so a clip's length (and with it every
// timing that waits for a cue) is known without rendering it.
struct Recipe {
    const char* name;
    // Sizes the buffer that render receives, so sound placed beyond it has nowhere to go.
    double seconds;
    std::function<void(Buf&)> render;
    bool loop = false;
};

std::vector<Recipe> recipes() {
    using std::placeholders::_1;
    // The plan is captured by copy, because rendering happens after this function has returned.
    // The name stays null here, so each result must pass through named before it reaches
    // make_cue_clips.
    auto voice = [](VoicePlan p) {
        return Recipe{nullptr, voice_seconds(p), [p](Buf& b) { voice_clip(b, p); }};
    };
    // The same len sets the clip's length and the sweep's time scale, so the two cannot drift
    // apart.
    auto sweep = [](double len, double lo, double hi, double end, double q, std::uint64_t seed) {
        return Recipe{nullptr, len, [=](Buf& b) { swoosh(b, len, lo, hi, end, q, seed); }};
    };
    auto named = [](const char* name, Recipe r) {
        r.name = name;
        return r;
    };
    // The lambdas below copy these lists, which are gone by the time a clip renders. The same list
    // also gives the clip its length.
    const std::vector<double> hits_1{0, 0.14, 0.23}, hits_2{0, 0.11, 0.19, 0.25};
    return {
        {"pop", 0.08, pop},
        {"error", 0.34, error},
        {"correct", 0.75, correct},
        {"star", 0.4, star},
        {"win_sfx", 1.0, win_sfx},
        {"win_music", win_music_seconds(), win_music},
        {"start", 0.5, start},
        {"fire_loop", kFireLoop, fire_loop, true},
        {"boss_laugh", 1.3, boss_laugh},
        {"boss_1", 1.15, boss_1},
        {"boss_2", 0.95, boss_2},
        {"boss_3", 1.3, boss_3},
        {"morph", 1.05, morph},
        {"player_death", 1.15, player_death},
        {"buff", 0.4, buff},
        {"teleport", 0.55, teleport},
        named("swoosh_1", sweep(0.24, 600, 3200, 900, 1.8, 0x5EED0601)),
        named("swoosh_2", sweep(0.30, 400, 2400, 700, 2.5, 0x5EED0602)),
        named("swoosh_3", sweep(0.20, 900, 4200, 1500, 1.4, 0x5EED0603)),
        {"punch_1", punch_seconds(0.05), std::bind(punch, _1, 170, 55, 0.05, 900, 0x5EED0701)},
        {"punch_2", punch_seconds(0.065), std::bind(punch, _1, 140, 48, 0.065, 700, 0x5EED0702)},
        {"punch_3", punch_seconds(0.04), std::bind(punch, _1, 200, 65, 0.04, 1300, 0x5EED0703)},
        {"hit_ground_1", hit_ground_seconds(0.1), std::bind(hit_ground, _1, 95, 0.1, 0x5EED0801)},
        {"hit_ground_2", hit_ground_seconds(0.13), std::bind(hit_ground, _1, 75, 0.13, 0x5EED0802)},
        {"object_hit_ground_1", object_hit_ground_seconds(hits_1, 0.035),
         [hits_1](Buf& b) {
             object_hit_ground(b, {420, 1130, 1960}, hits_1, 0.035, 0x5EED0901);
         }},
        {"object_hit_ground_2", object_hit_ground_seconds(hits_2, 0.06),
         [hits_2](Buf& b) {
             object_hit_ground(b, {620, 1710, 2950}, hits_2, 0.06, 0x5EED0902);
         }},
        named("enemy_scream_1", voice(enemy_scream(1))),
        named("enemy_scream_2", voice(enemy_scream(2))),
        named("medium_attack_voice_1", voice(medium_attack_voice(1))),
        named("medium_attack_voice_2", voice(medium_attack_voice(2))),
        named("short_attack_voice_1", voice(short_attack_voice(1))),
        named("short_attack_voice_2", voice(short_attack_voice(2))),
    };
}

}  // namespace

std::vector<engine::ClipPtr> make_cue_clips(int sample_rate) {
    // A zero or negative rate falls back to 44100 rather than producing clips of no usable length.
    const int r = sample_rate > 0 ? sample_rate : 44100;
    std::vector<engine::ClipPtr> clips;
    for (Recipe& recipe : recipes()) {
        auto clip = std::make_shared<engine::AudioClip>();
        clip->name = recipe.name;
        clip->sample_rate = r;
        clip->loop = recipe.loop;
        // The frame count and the Buf in the closure come from the same seconds and rate, so the
        // promised length and the rendered one agree. The closure owns copies of both and takes
        // over render, because the recipe list is destroyed when this function's loop ends.
        clip->defer(Buf::frames(recipe.seconds, r),
                    [r, seconds = recipe.seconds, render = std::move(recipe.render)] {
                        Buf b(r, seconds);
                        render(b);
                        // The move is needed because b.s is a member, and returning it plainly
                        // would copy all the samples.
                        return std::move(b.s);
                    });
        clips.push_back(std::move(clip));
    }
    return clips;
}

// Builds a new set on every call, so these clips are separate objects from those of an earlier
// make_cue_clips call. emplace keeps the first entry for a name, so a duplicate name in recipes
// would silently drop the later clip.
std::map<std::string, engine::ClipPtr> make_cue_clip_map(int sample_rate) {
    std::map<std::string, engine::ClipPtr> map;
    for (engine::ClipPtr& clip : make_cue_clips(sample_rate))
        map.emplace(clip->name, clip);
    return map;
}

}  // namespace presentation
