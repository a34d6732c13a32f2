#include "presentation/cue_recipes.hpp"

#include "engine/synth.hpp"

namespace presentation {

using namespace engine::synth;

namespace {

// ---- the cues -----------------------------------------------------------------------------

// Steady pitch after a tiny blip, so a ladder of pitches reads as rising notes.
Buf pop(int rate) {
    Buf b(rate, 0.08);
    Osc o(rate);
    double f0 = midi_hz(79);  // G5
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        double hz = f0 * (1 + 0.3 * std::exp(-t / 0.005));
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
        double env = hold_env(t, 0.006, 0.025, 0.14) + hold_env(t - 0.18, 0.006, 0.04, 0.15);
        double v = 0.6 * a.square(110) + 0.5 * c.saw(116.5);
        b.s[i] = static_cast<float>(soften.lowpass(lp.lowpass(v)) * env);
    }
    finish(b, 0.65);
    return b;
}

Buf correct(int rate) {
    Buf b(rate, 0.75);
    add_bell(b, 0.0, midi_hz(84), 0.7, 0.22);   // C6
    add_bell(b, 0.085, midi_hz(91), 1.0, 0.3);  // G6
    finish(b, 0.7);
    return b;
}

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
    constexpr double kEighth = 60.0 / 140 / 2;
    struct Note {
        double midi;
        int eighths;
    };
    static const Note melody[] = {{72, 1}, {76, 1}, {79, 1}, {84, 1}, {81, 1}, {77, 1}, {81, 1},
                                  {84, 1}, {79, 1}, {76, 1}, {72, 1}, {76, 1}, {74, 1}, {77, 1},
                                  {71, 1}, {74, 1}, {72, 2}, {79, 1}, {84, 3}};
    static const double bass[] = {48, 53, 48, 43, 48};  // C F C G C, one per bar
    int total = 0;
    for (const Note& n : melody)
        total += n.eighths;
    Buf b(rate, total * kEighth + 0.6);
    double at = 0;
    for (const Note& n : melody) {
        double len = n.eighths * kEighth;
        add_chip_note(b, at, len * 0.9, midi_hz(n.midi), 0.55, n.eighths > 1 ? 0.01 : 0);
        at += len;
    }
    Rng rng(0x5EED0005);
    for (int q = 0; q < total / 2; ++q) {
        double t = q * 2 * kEighth;
        double root = bass[std::min<std::size_t>(q / 2, std::size(bass) - 1)];
        add_bell(b, t, midi_hz(root), 0.5, 0.16);
        add_noise_tick(b, rng, t + kEighth, 8000, 1.2, 0.25, 0.012);  // off-beat hat
    }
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
        double rumble = dc.highpass(rumble_lp.lowpass(leak.lowpass(rng.signed_unit()) * 8));
        double air = hiss.bandpass(rng.signed_unit()) * (0.6 + 0.4 * std::sin(kTwoPi * 5 * ph));
        x.s[i] = static_cast<float>(rumble * swell * 1.6 + 0.05 * air);
    }
    int crackles = static_cast<int>(kLoop * 38);
    for (int c = 0; c < crackles; ++c) {
        double at = rng.range(0, kLoop + kFade - 0.03);
        double r = rng.unit();
        add_noise_tick(x, rng, at, rng.range(1800, 6000), 1.1, 0.1 + 0.9 * r * r * r,
                       rng.range(0.0015, 0.005));
    }
    Buf b(rate, 0);
    b.s = make_seamless_loop(x.s, loop_n);
    finish(b, 0.55, 0, 0);
    return b;
}

Buf boss_laugh(int rate) {
    Buf b(rate, 1.3);
    const double base[] = {108, 100, 93, 84};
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
    Osc o[] = {Osc(rate, 0.1), Osc(rate, 0.4), Osc(rate, 0.7), Osc(rate, 0.2)};
    Osc sub(rate);
    Svf lp;
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        double v = 0;
        for (int k = 0; k < 4; ++k)
            v += o[k].saw(hz[k] * (1 + 0.002 * k * std::sin(9 * t)));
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
    const double detune[] = {0.993, 1.0, 1.007};
    Svf lp;
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        double hz = glide(180, 1400, t, 0.85);
        double v = 0;
        for (int k = 0; k < 3; ++k)
            v += o[k].saw(hz * detune[k]);
        lp.set(hz * 2.2, 4, rate);
        b.s[i] = static_cast<float>(lp.lowpass(v) * hold_env(t, 0.05, 0.15, 1.0) * (0.4 + 0.6 * t));
    }
    const double sparkle[] = {100, 103, 107, 110, 112};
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
    for (int k = 0; k < 5; ++k)
        add_bell(b, 0.045 * k, midi_hz(notes[k]), 0.5 + 0.1 * k, 0.07);
    Rng rng(0x5EED0014);
    Svf hp;
    for (std::size_t i = 0; i < b.n(); ++i) {
        double t = b.t(i);
        hp.set(glide(3000, 9000, t, 0.3), 1.5, rate);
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
        double hz = u < 0.4 ? glide(lo, hi, u, 0.4) : glide(hi, end, u - 0.4, 0.6);
        bp1.set(hz, q, rate);
        bp2.set(hz, q, rate);
        double env = std::pow(std::sin(kPi * std::pow(u, 0.7)), 2);
        b.s[i] = static_cast<float>(bp2.bandpass(bp1.bandpass(rng.signed_unit())) * env);
    }
    finish(b, 0.7);
    return b;
}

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
    for (int k = 0; k < 4; ++k) {
        add_noise_tick(b, rng, rng.range(0.02, 0.16), rng.range(1500, 3500), 1.5, 0.15, 0.006);
    }
    finish(b, 0.7, 0.0005);
    return b;
}

// Something hard bouncing: a knock and a couple of smaller bounces.
Buf object_hit_ground(int rate, const std::vector<double>& modes, const std::vector<double>& hits,
                      double decay, std::uint64_t seed) {
    Buf b(rate, hits.back() + decay * 8 + 0.01);
    Rng rng(seed);
    for (std::size_t k = 0; k < hits.size(); ++k) {
        add_knock(b, rng, hits[k], std::pow(0.5, static_cast<double>(k)), modes, decay);
    }
    finish(b, 0.7, 0.0005);
    return b;
}

Buf voice_clip(int rate, const VoicePlan& p) {
    Buf b(rate, p.length + 0.02);
    render_voice(b, 0, p);
    finish(b, 0.7);
    return b;
}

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

}  // namespace

std::vector<engine::ClipPtr> make_cue_clips(int sample_rate) {
    const int r = sample_rate > 0 ? sample_rate : 44100;
    std::vector<engine::ClipPtr> clips;
    clips.push_back(make_clip("pop", pop(r)));
    clips.push_back(make_clip("error", error(r)));
    clips.push_back(make_clip("correct", correct(r)));
    clips.push_back(make_clip("win_sfx", win_sfx(r)));
    clips.push_back(make_clip("win_music", win_music(r)));
    clips.push_back(make_clip("start", start(r)));
    clips.push_back(make_clip("fire_loop", fire_loop(r), true));
    clips.push_back(make_clip("boss_laugh", boss_laugh(r)));
    clips.push_back(make_clip("boss_1", boss_1(r)));
    clips.push_back(make_clip("boss_2", boss_2(r)));
    clips.push_back(make_clip("boss_3", boss_3(r)));
    clips.push_back(make_clip("morph", morph(r)));
    clips.push_back(make_clip("player_death", player_death(r)));
    clips.push_back(make_clip("buff", buff(r)));
    clips.push_back(make_clip("teleport", teleport(r)));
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

std::map<std::string, engine::ClipPtr> make_cue_clip_map(int sample_rate) {
    std::map<std::string, engine::ClipPtr> map;
    for (engine::ClipPtr& clip : make_cue_clips(sample_rate))
        map.emplace(clip->name, clip);
    return map;
}

}  // namespace presentation
