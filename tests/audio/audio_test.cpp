/*
 * Checks the sound side from the generated cues up to the SDL device: the clips themselves, the
 * mixer that turns them into samples, the silent output and the device output. A typical test
 * builds a clip of known level and length, plays it, moves time on by mixing blocks or by calling
 * advance, and then reads the samples or asks whether the voice still plays. The typed tests put
 * the same demands on the silent output and the mixer, so game code can wait on a sound with
 * either. Two things are shared across tests: the allocation counter behind the replaced operator
 * new, and the cue map of the CueSynth suite. The device tests choose a driver through
 * SDL_AUDIODRIVER before they build the output, and leave "dummy" set for whatever runs next.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "audio/mixer.hpp"
#include "audio/sdl_audio_output.hpp"
#include "engine/audio_source.hpp"
#include "engine/log.hpp"
#include "engine/null_audio_output.hpp"
#include "engine/scene.hpp"
#include "engine/synth.hpp"
#include "presentation/cue_recipes.hpp"

// Counts heap allocations so a test can prove mixing allocates nothing once warmed up.
// Kept out of line: inlined into callers, the compiler would flag new paired with free.
namespace {
// Runs for the whole program, the test framework's own allocations included, so only the
// difference between two readings says something about the code between them.
long g_allocations = 0;
}

// Replaces the global operator for the whole test program; the standard array form forwards here,
// so arrays count too. malloc(0) may return null, which would look like a failure, so an empty
// request asks for one byte.
[[gnu::noinline]] void* operator new(std::size_t size) {
    ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Must stay paired with the malloc above: memory from one allocator may not be given back to
// another.
[[gnu::noinline]] void operator delete(void* p) noexcept {
    std::free(p);
}
// The form a compiler may call when it knows the object's size. free needs no size, so it is
// ignored.
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using engine::ClipPtr;

constexpr double kPi = 3.14159265358979323846;

// Every sample holds the same value, so a mixed sample can be checked as a plain sum of levels.
// Adding 0.5 rounds to the nearest frame: a product such as 0.01 * 48000 that came out just under
// 480 would otherwise lose a frame.
ClipPtr make_clip(const std::string& name, int rate, double seconds, float value,
                  bool loop = false) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = name;
    c->sample_rate = rate;
    c->samples.assign(static_cast<std::size_t>(seconds * rate + 0.5), value);
    c->loop = loop;
    return c;
}

// Starts at phase zero, so the first sample is 0 and a voice begins without a jump. The length is
// cut down to whole samples.
ClipPtr make_sine(int rate, double seconds, double hz, float amp) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = "sine";
    c->sample_rate = rate;
    c->samples.resize(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < c->samples.size(); ++i) {
        c->samples[i] = amp * static_cast<float>(std::sin(2 * kPi * hz * i / rate));
    }
    return c;
}

// The end is clamped to the clip, so the default means "to the end". An empty range gives 0
// instead of a division by zero.
double rms(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
    to = std::min(to, s.size());
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

// Counts changes of sign between neighbours, with zero taken as positive. A sine crosses twice per
// cycle, so the count / 2 / seconds gives its frequency in Hz.
int zero_crossings(const std::vector<float>& s, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to && i < s.size(); ++i) {
        if ((s[i - 1] < 0) != (s[i] < 0)) ++n;
    }
    return n;
}

// Mixes in small blocks until the voice ends; returns the frames it took.
long frames_until_done(audio::Mixer& m, engine::VoiceId v, long limit) {
    // The voice is asked only between blocks of 64 frames, so the answer can be up to 63 frames
    // too long; the callers allow 65. The limit ends the loop for a voice that never finishes,
    // such as a looping or held one.
    std::vector<float> buf(64 * m.channels());
    long frames = 0;
    while (m.is_playing(v) && frames < limit) {
        m.mix(buf.data(), 64);
        frames += 64;
    }
    return frames;
}

// The samples are interleaved: channel c of frame i is at i * channels + c. Tests that read [0]
// look at the first channel of the first frame.
std::vector<float> mix_frames(audio::Mixer& m, int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * m.channels());
    m.mix(out.data(), frames);
    return out;
}

// ---- synthesized cues ---------------------------------------------------------------------

const std::vector<std::string> kCueNames = {"pop",
                                            "error",
                                            "correct",
                                            "star",
                                            "win_sfx",
                                            "win_music",
                                            "start",
                                            "fire_loop",
                                            "boss_laugh",
                                            "boss_1",
                                            "boss_2",
                                            "boss_3",
                                            "morph",
                                            "player_death",
                                            "buff",
                                            "teleport",
                                            "swoosh_1",
                                            "swoosh_2",
                                            "swoosh_3",
                                            "punch_1",
                                            "punch_2",
                                            "punch_3",
                                            "hit_ground_1",
                                            "hit_ground_2",
                                            "object_hit_ground_1",
                                            "object_hit_ground_2",
                                            "enemy_scream_1",
                                            "enemy_scream_2",
                                            "medium_attack_voice_1",
                                            "medium_attack_voice_2",
                                            "short_attack_voice_1",
                                            "short_attack_voice_2"};

// Holds one set of cues for the whole suite, so the clips are not made anew for each test. The
// tests share it and must only read it.
class CueSynth : public ::testing::Test {
protected:
    static void SetUpTestSuite() { clips_ = new auto(presentation::make_cue_clip_map()); }
    static void TearDownTestSuite() {
        delete clips_;
        clips_ = nullptr;
    }
    // at throws for an unknown name, so a misspelt cue fails its test instead of adding an empty
    // entry.
    static const engine::AudioClip& clip(const std::string& name) { return *clips_->at(name); }
    static std::map<std::string, ClipPtr>* clips_;
};
std::map<std::string, ClipPtr>* CueSynth::clips_ = nullptr;

TEST_F(CueSynth, EveryCueExistsUnderItsNameAndOnlyTheFireLoopLoops) {
    // Equal counts, together with every listed name being found below, mean that the map holds no
    // cue beyond the list.
    EXPECT_EQ(clips_->size(), kCueNames.size());
    for (const std::string& name : kCueNames) {
        ASSERT_TRUE(clips_->count(name)) << name;
        EXPECT_EQ(clip(name).name, name);
        EXPECT_EQ(clip(name).sample_rate, 44100) << name;
        EXPECT_EQ(clip(name).loop, name == "fire_loop") << name;
    }
}

TEST_F(CueSynth, EveryClipIsAudibleUnclippedShortAndClickFree) {
    for (const auto& [name, c] : *clips_) {
        SCOPED_TRACE(name);
        const auto& s = c->data();
        ASSERT_FALSE(s.empty());
        float peak = 0;
        for (float v : s) {
            ASSERT_TRUE(std::isfinite(v));
            peak = std::max(peak, std::fabs(v));
        }
        // The peak leaves headroom for layering, and the lower bound keeps a cue from being too
        // faint. The RMS check adds that the sound has some body: a lone spike could pass the peak
        // test.
        EXPECT_LE(peak, 0.8f);
        EXPECT_GE(peak, 0.5f);
        EXPECT_GT(rms(s), 0.03);
        double len = c->length_seconds();
        EXPECT_GE(len, 0.05);
        // The condition takes in the whole "or": the win music and looping clips may last 6 s, the
        // others 1.5 s.
        EXPECT_LE(len, name == "win_music" || c->loop ? 6.0 : 1.5);
        // Starting away from zero clicks; so does ending, unless the clip runs on into itself.
        EXPECT_LT(std::fabs(s.front()), 0.01f);
        if (!c->loop) {
            EXPECT_LT(std::fabs(s.back()), 0.01f);
        }
    }
    EXPECT_GE(clip("win_music").length_seconds(), 3.0);
}

TEST_F(CueSynth, NoTwoClipsSoundAlike) {
    std::vector<const engine::AudioClip*> all;
    for (const auto& [name, c] : *clips_)
        all.push_back(c.get());
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const auto& a = all[i]->data();
            const auto& b = all[j]->data();
            // The shorter clip counts as silence past its end, so a clip and a cut-off copy of it
            // are still compared over the full length.
            std::size_t n = std::max(a.size(), b.size());
            double diff = 0, ea = 0, eb = 0;
            for (std::size_t k = 0; k < n; ++k) {
                double x = k < a.size() ? a[k] : 0.0, y = k < b.size() ? b[k] : 0.0;
                diff += (x - y) * (x - y);
                ea += x * x;
                eb += y * y;
            }
            // The distance is set against the energy of both clips: 0 for equal clips, about 1 for
            // unrelated ones. A copy at half volume gives sqrt(0.25 / 1.25), about 0.45, and so
            // still counts as alike.
            EXPECT_GT(std::sqrt(diff / (ea + eb)), 0.5) << all[i]->name << " vs " << all[j]->name;
        }
    }
}

TEST_F(CueSynth, SameClipsEveryRunAndLengthsFollowTheRate) {
    auto again = presentation::make_cue_clips();
    ASSERT_EQ(again.size(), clips_->size());
    // The samples must match exactly, not nearly, so any randomness in a recipe has to come out
    // the same on each run.
    for (const ClipPtr& c : again)
        EXPECT_EQ(c->data(), clip(c->name).data()) << c->name;
    // At half the rate a clip has half the samples but the same duration; the 2 ms allow for
    // rounding to whole frames.
    for (const ClipPtr& c : presentation::make_cue_clips(22050)) {
        EXPECT_EQ(c->sample_rate, 22050);
        EXPECT_NEAR(c->length_seconds(), clip(c->name).length_seconds(), 0.002) << c->name;
    }
}

// Headless and muted runs never make a cue's sound, yet every wait on a cue must last exactly
// as long as the cue: the length known up front is the rendered length, at any rate.
TEST(CueLength, KnownBeforeRenderingAndNothingIsRenderedUntilHeard) {
    for (int rate : {44100, 22050}) {
        auto clips = presentation::make_cue_clips(rate);
        engine::NullAudioOutput null_out;
        audio::Mixer muted(48000, 2);
        // Muted before anything is played, so no block is ever heard and no clip needs its
        // samples.
        muted.set_muted(true);
        std::vector<float> block(2 * 512);
        for (const ClipPtr& c : clips) {
            SCOPED_TRACE(c->name);
            null_out.play(c, 1, 1, c->loop);
            muted.play(c, 1, 1.5f, c->loop);
        }
        // Three hundred steps are 5 s for the silent output, but 300 * 512 / 48000 = 3.2 s for the
        // mixer. Voices run and end in that time without a sample being made.
        for (int frame = 0; frame < 300; ++frame) {
            null_out.advance(1.0 / 60);
            muted.mix(block.data(), 512);
        }
        for (const ClipPtr& c : clips) {
            SCOPED_TRACE(c->name);
            EXPECT_FALSE(c->ready()) << "made without being heard";
            // Count and length are read before data(), because data() is what makes the samples.
            // Read afterwards, they would no longer show that the length was known up front.
            const std::size_t known = c->frame_count();
            const double length = c->length_seconds();
            EXPECT_EQ(c->data().size(), known);
            EXPECT_TRUE(c->ready());
            EXPECT_EQ(c->length_seconds(), length);
        }
    }
    // What a listener hears is made on the first block that sounds it.
    auto clips = presentation::make_cue_clips();
    audio::Mixer live(48000, 2);
    live.play(clips.front(), 1, 1, false);
    std::vector<float> block(2 * 64);
    // A single block of 64 frames is enough to have the played clip made. The last clip was never
    // played and must stay unmade.
    live.mix(block.data(), 64);
    EXPECT_TRUE(clips.front()->ready());
    EXPECT_FALSE(clips.back()->ready());
}

TEST_F(CueSynth, FireLoopEndRunsStraightIntoItsStart) {
    const auto& s = clip("fire_loop").data();
    const std::size_t n = s.size();
    // The average change from one sample to the next serves as the clip's own measure of what an
    // ordinary step is.
    double mean_step = 0;
    for (std::size_t i = 1; i < n; ++i)
        mean_step += std::fabs(s[i] - s[i - 1]);
    mean_step /= double(n - 1);
    // Every step near the join, played round the loop, is an ordinary one.
    for (std::size_t i = n - 4; i < n + 4; ++i) {
        // The index wraps round the end: at i = n - 1 the first sample is compared with the last,
        // which is the join itself.
        EXPECT_LT(std::fabs(s[(i + 1) % n] - s[i % n]), 4 * mean_step) << i;
    }
    // The level carries across the join too, not just the sample values.
    std::size_t w = 44100 / 20;
    // The window w is 2205 samples, or 50 ms. Dividing the larger level by the smaller one makes
    // the limit of 1.6 hold whichever side is louder.
    double head = rms(s, 0, w), tail = rms(s, n - w, n);
    EXPECT_LT(std::max(head, tail) / std::min(head, tail), 1.6);
}

TEST(SeamlessLoop, ASineCutMidCycleStillLoopsWithoutAJump) {
    // 7.25 cycles over the loop: cut plainly, the end would leap from a crest back to zero.
    const std::size_t loop = 4000, overhang = 400;
    const double step = 2 * kPi * 7.25 / loop;
    // Rendered 400 samples past the loop, so the function is also given what the sine would have
    // done next.
    std::vector<float> rendered(loop + overhang);
    for (std::size_t i = 0; i < rendered.size(); ++i)
        rendered[i] = float(0.5 * std::sin(step * i));
    auto out = engine::synth::make_seamless_loop(rendered, loop);
    ASSERT_EQ(out.size(), loop);
    // The most a sine of amplitude 0.5 can change in one sample, about 0.0057 here. A plain cut
    // would leap by 0.5 at the join, nearly ninety times as much, while the check allows 1.5
    // times.
    const double sine_step = 0.5 * step;
    for (std::size_t i = 0; i < loop; ++i) {
        ASSERT_LT(std::fabs(out[(i + 1) % loop] - out[i]), 1.5 * sine_step) << i;
    }
    EXPECT_LT(std::fabs(out[0]), sine_step);  // it begins at a quiet point
}

TEST_F(CueSynth, PopHoldsOneClearPitchSoALadderReadsAsNotes) {
    const auto& s = clip("pop").data();
    const std::size_t r = 44100;
    // The same pitch early and late in the pop: a sweeping pop would blur the rising ladder.
    double early = zero_crossings(s, r * 15 / 1000, r * 40 / 1000) / 2.0 / 0.025;
    // The windows are 25 ms and 30 ms long, hence the divisors. Counting is coarse over so short a
    // time: one crossing more or less moves the early figure by 20 Hz.
    double late = zero_crossings(s, r * 40 / 1000, r * 70 / 1000) / 2.0 / 0.030;
    EXPECT_NEAR(early, late, late * 0.05);
    EXPECT_GT(late, 300);
    EXPECT_LT(late, 2000);
}

TEST(WriteWav, WritesAPlayableSixteenBitMonoFile) {
    // Short on purpose: 80 samples, so the file is 44 bytes of header plus 160 of sound.
    auto c = make_sine(8000, 0.01, 440, 0.5f);
    std::string path = ::testing::TempDir() + "cue_test.wav";
    ASSERT_TRUE(engine::synth::write_wav(path, *c));
    std::ifstream f(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(f)), {});
    ASSERT_EQ(bytes.size(), 44 + c->samples.size() * 2);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    // WAV numbers are little-endian, so the low byte comes first. Putting them together by hand
    // keeps the test independent of the machine's byte order.
    auto u16 = [&](std::size_t at) { return bytes[at] | (bytes[at + 1] << 8); };
    auto u32 = [&](std::size_t at) { return u16(at) | (u16(at + 2) << 16); };
    EXPECT_EQ(u16(20), 1);     // PCM
    EXPECT_EQ(u16(22), 1);     // mono
    EXPECT_EQ(u32(24), 8000);  // rate
    EXPECT_EQ(u16(34), 16);    // bits
    EXPECT_EQ(u32(40), static_cast<int>(c->samples.size() * 2));
    // The cast to a signed 16-bit value brings back the sign; without it a negative sample would
    // read as 32768 or more.
    auto sample = [&](std::size_t i) { return static_cast<std::int16_t>(u16(44 + 2 * i)); };
    EXPECT_EQ(sample(0), 0);
    // Full scale is 32767; a difference of one leaves the writer free to round or to cut.
    EXPECT_NEAR(sample(2), std::lround(c->samples[2] * 32767.0), 1);
    std::remove(path.c_str());
    // A path that cannot be opened must be reported by the return value, not by an exception.
    EXPECT_FALSE(engine::synth::write_wav(::testing::TempDir() + "no/such/dir/x.wav", *c));
}

// ---- mixer --------------------------------------------------------------------------------

struct PlayTimeCase {
    int clip_rate, out_rate;
    float pitch;
    // The clip's seconds divided by the pitch; the two sample rates must cancel out.
    double expected_seconds;
};

TEST(Mixer, PitchAndSampleRateSetHowLongAVoiceSounds) {
    const PlayTimeCase cases[] = {
        {48000, 48000, 1.0f, 1.0}, {48000, 48000, 2.0f, 0.5}, {48000, 48000, 0.5f, 2.0},
        {24000, 48000, 1.0f, 1.0}, {44100, 48000, 2.0f, 0.5}, {48000, 44100, 1.5f, 1 / 1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.clip_rate << " Hz into " << c.out_rate << " Hz at pitch " << c.pitch);
        // The mixer should move through the clip by clip_rate / out_rate * pitch per output frame.
        // For 44100 into 48000 at pitch 2 that is 1.8375, so 44100 samples last 24000 frames, or
        // 0.5 s.
        audio::Mixer m(c.out_rate, 2);
        auto v = m.play(make_clip("one_second", c.clip_rate, 1.0, 0.1f), 1, c.pitch, false);
        long frames = frames_until_done(m, v, c.out_rate * 10L);
        EXPECT_NEAR(double(frames) / c.out_rate, c.expected_seconds, 65.0 / c.out_rate);
        EXPECT_EQ(m.active_voices(), 0u);  // a finished voice frees itself
    }
}

TEST(Mixer, ResamplesATonePitchedAndSmooth) {
    for (float pitch : {1.0f, 1.5f}) {
        audio::Mixer m(48000, 1);
        m.play(make_sine(44100, 1.0, 1000, 0.5f), 1, pitch, false);
        auto out = mix_frames(m, 24000);  // half a second
        double hz = zero_crossings(out, 0, out.size()) / 2.0 / 0.5;
        EXPECT_NEAR(hz, 1000 * pitch, 10) << pitch;
        // Interpolated, not stepped: no jump larger than the sine's own slope allows.
        double max_step = 2 * kPi * 1000 * pitch / 48000 * 0.5 * 1.05;
        // At pitch 1 the limit is about 0.069, while neighbouring samples of the clip differ by up
        // to 0.071. A mixer that merely picked the nearest sample would therefore go over it.
        for (std::size_t i = 1; i < out.size(); ++i) {
            ASSERT_LE(std::fabs(out[i] - out[i - 1]), max_step) << i;
        }
    }
}

TEST(Mixer, LayeredVoicesSumOnEveryChannelAndMasterScalesThem) {
    for (int channels : {1, 2}) {
        SCOPED_TRACE(channels);
        audio::Mixer m(48000, channels);
        auto a = make_clip("a", 48000, 0.01, 0.2f);  // 480 frames
        auto b = make_clip("b", 48000, 0.02, 0.3f);  // 960 frames
        m.play(a, 1, 1, false);
        m.play(b, 1, 1, false);
        m.play(a, 0.5f, 1, false);  // the same clip again layers too
        // Filled with 7 and eight samples longer than the block, so both a missed write and a
        // write past the end would show.
        std::vector<float> out(1000 * channels + 8, 7.0f);
        m.mix(out.data(), 1000);
        // All three voices sound: 0.2 + 0.3 + 0.5 * 0.2 = 0.6. Frame 479 is the last one with clip
        // a in it, read there on the last channel; from frame 480 only b's 0.3 is left.
        EXPECT_NEAR(out[0], 0.6f, 1e-5);
        EXPECT_NEAR(out[479 * channels + channels - 1], 0.6f, 1e-5);
        EXPECT_NEAR(out[480 * channels], 0.3f, 1e-5);
        EXPECT_NEAR(out[960 * channels], 0.0f, 1e-6);
        EXPECT_EQ(out[1000 * channels], 7.0f);  // nothing written past the block

        m.set_master_volume(0.5f);
        m.play(b, 1, 1, false);
        // Index channels is the first channel of the second frame. The earlier voices ended within
        // the 1000 frames, so only the new one sounds: 0.5 * 0.3 = 0.15.
        EXPECT_NEAR(mix_frames(m, 10)[channels], 0.15f, 1e-5);
    }
}

TEST(Mixer, StopSilencesAtOnceWithoutAClick) {
    audio::Mixer m(48000, 2);
    auto v = m.play(make_clip("hum", 48000, 0.1, 0.5f), 1, 1, true);
    mix_frames(m, 48000);  // a full second of a 0.1 s clip: it loops
    ASSERT_TRUE(m.is_playing(v));
    m.stop(v);
    // The voice counts as stopped at once, although its fade still has to be mixed. Game code that
    // waits on a sound is thus not held up by the fade.
    EXPECT_FALSE(m.is_playing(v));
    auto out = mix_frames(m, 960);
    // A short fade, never rising, then silence.
    EXPECT_LE(out[0], 0.5f);
    // Steps by two to follow one channel; neighbouring entries belong to different channels.
    for (std::size_t i = 2; i < out.size(); i += 2)
        ASSERT_LE(out[i], out[i - 2]);
    EXPECT_EQ(out.back(), 0.0f);
    EXPECT_EQ(m.active_voices(), 0u);
    m.stop(v);  // stopping again, or a voice that never was, is harmless
    m.stop(12345);
}

TEST(Mixer, MutedIsSilentButVoicesKeepTheirTime) {
    audio::Mixer m(48000, 2);
    auto v = m.play(make_clip("cue", 48000, 0.5, 0.4f), 1, 1, false);
    m.set_muted(true);
    // Half of the clip's 24000 frames go by muted. The voice must still move on, or the cue would
    // end late by the time it spent muted.
    auto out = mix_frames(m, 12000);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float x) { return x == 0.0f; }));
    EXPECT_TRUE(m.is_playing(v));
    m.set_muted(false);
    EXPECT_NEAR(mix_frames(m, 10)[0], 0.4f, 1e-5);
    // The cue ends half a second after it started, muted stretch included.
    EXPECT_NEAR(double(12010 + frames_until_done(m, v, 48000)) / 48000, 0.5, 65.0 / 48000);
}

TEST(Mixer, LimiterHoldsLoudLayersUnderFullScaleAndThenLetsGo) {
    audio::Mixer m(48000, 2);
    auto loud = make_sine(48000, 0.5, 220, 0.9f);
    // Eight voices of 0.9 could add up to 7.2, far over full scale. They start together, so the
    // first crests nearly coincide, and the slightly different pitches then pull them apart.
    for (int i = 0; i < 8; ++i)
        m.play(loud, 1, 1.0f + 0.01f * i, false);
    auto out = mix_frames(m, 24000);
    float peak = 0;
    for (float x : out)
        peak = std::max(peak, std::fabs(x));
    EXPECT_LE(peak, 1.0f);
    // The lower bound rules out a limiter that keeps the peak down by all but silencing the mix.
    EXPECT_GT(peak, 0.5f);
    // The loud voices last at most half a second, so this stretch runs quiet. Afterwards 0.3 must
    // come through within one percent, which shows that the gain is back to normal.
    mix_frames(m, 48000);  // a second of recovery
    m.play(make_clip("quiet", 48000, 0.1, 0.3f), 1, 1, false);
    EXPECT_NEAR(mix_frames(m, 10)[0], 0.3f, 0.003);
}

TEST(Mixer, SteadyMixingAllocatesNothing) {
    audio::Mixer m(48000, 2);
    auto shortc = make_clip("short", 48000, 0.01, 0.01f);
    auto loop = make_clip("loop", 48000, 0.05, 0.01f, true);
    m.play(loop, 1, 1, true);
    for (int i = 0; i < 40; ++i)
        m.play(shortc, 1, 1.0f + 0.05f * i, false);
    std::vector<float> buf(4096 * 2);
    // The warming block is smaller than the measured ones, so a buffer that grew with the block
    // size during mixing would be caught.
    m.mix(buf.data(), 256);
    // Starting voices may allocate and is done by now. The slower short clips outlast the first
    // 256 frames and end inside the measured stretch, so the end of a voice is covered as well.
    long before = g_allocations;
    for (int i = 0; i < 50; ++i)
        m.mix(buf.data(), 4096);
    EXPECT_EQ(g_allocations, before);
    EXPECT_EQ(m.active_voices(), 1u);  // the short ones freed themselves, the loop goes on
}

TEST(Mixer, ANewVoiceBeyondTheLimitReplacesTheOldest) {
    // The third argument caps the mixer at two voices.
    audio::Mixer m(48000, 1, 2);
    auto a = m.play(make_clip("a", 48000, 1, 0.1f), 1, 1, false);
    auto b = m.play(make_clip("b", 48000, 1, 0.2f), 1, 1, false);
    auto c = m.play(make_clip("c", 48000, 1, 0.3f), 1, 1, false);
    EXPECT_FALSE(m.is_playing(a));
    EXPECT_TRUE(m.is_playing(b));
    EXPECT_TRUE(m.is_playing(c));
    // 0.2 + 0.3: the replaced voice adds nothing to the first frame mixed after it.
    EXPECT_NEAR(mix_frames(m, 4)[0], 0.5f, 1e-5);
}

TEST(Mixer, PitchChangeAppliesToARunningVoiceAndZeroHoldsIt) {
    audio::Mixer m(48000, 1);
    auto v = m.play(make_clip("one_second", 48000, 1.0, 0.1f), 1, 1, false);
    mix_frames(m, 12000);  // a quarter of the clip
    m.set_pitch(v, 3);     // the other three quarters now take a quarter second
    // 36000 samples remain, and at pitch 3 they take 12000 frames; with the 12000 already mixed
    // that makes 24000, or 0.5 s.
    EXPECT_NEAR(double(12000 + frames_until_done(m, v, 96000)) / 48000, 0.5, 65.0 / 48000);

    // At pitch 0 the position never moves, so a clip of 0.1 s is still playing after a full
    // second. It goes on giving the sample it stands on: 0.1 * 0.5 = 0.05 once the volume is set.
    auto held = m.play(make_clip("held", 48000, 0.1, 0.1f), 1, 0, false);
    mix_frames(m, 48000);
    EXPECT_TRUE(m.is_playing(held));
    m.set_volume(held, 0.5f);
    EXPECT_NEAR(mix_frames(m, 1)[0], 0.05f, 1e-5);
}

// ---- behaviour every output shares ---------------------------------------------------------

template <typename T>
class AnyOutput : public ::testing::Test {
protected:
    // Built without arguments, so a type added to the list below needs a default constructor.
    T out;
};
using Outputs = ::testing::Types<engine::NullAudioOutput, audio::Mixer>;
TYPED_TEST_SUITE(AnyOutput, Outputs);

TYPED_TEST(AnyOutput, LogsEveryPlayRequestWithItsFrame) {
    // The this-> is required: the base class depends on the type parameter, so the compiler would
    // not find a bare out.
    auto& o = this->out;
    auto clip = make_clip("pop", 48000, 0.1, 0.1f);
    o.play(clip, 0.8f, 1.2f, false);
    o.advance(1.0 / 60);
    o.advance(1.0 / 60);
    o.play(clip, 1, 1, true);
    o.play(clip, 1, 1.3f, false);
    ASSERT_EQ(o.log().size(), 3u);
    EXPECT_EQ(o.log()[0].clip, "pop");
    EXPECT_EQ(o.log()[0].volume, 0.8f);
    EXPECT_EQ(o.log()[0].pitch, 1.2f);
    // The frame counts the calls to advance so far: 0 before the first one, 2 for the plays after
    // the second.
    EXPECT_EQ(o.log()[0].frame, 0u);
    EXPECT_TRUE(o.log()[1].loop);
    EXPECT_EQ(o.log()[2].frame, 2u);
    o.clear_log();
    EXPECT_TRUE(o.log().empty());
}

// Hours of play must not grow the log: it keeps the latest plays, oldest first, and past its
// capacity a play reuses a slot without allocating.
TYPED_TEST(AnyOutput, TheLogKeepsTheLatestPlaysInFixedMemory) {
    auto& o = this->out;
    auto long_name = make_clip("medium_attack_voice_1", 48000, 0.01, 0.1f);
    auto short_name = make_clip("pop", 48000, 0.01, 0.1f);
    const std::size_t cap = engine::PlayLog::kCapacity;
    // The play count picks the clip: even plays use the long name, odd ones the short. The long
    // name has 21 characters, more than libstdc++ stores inside a string, so keeping it can need
    // the heap.
    auto play_next = [&] {
        o.play(o.log().total() % 2 ? short_name : long_name, 1, 1, false);
        o.advance(1.0 / 60);
    };
    for (std::size_t i = 0; i < cap + 5; ++i)
        play_next();
    ASSERT_EQ(o.log().size(), cap);
    EXPECT_EQ(o.log().total(), cap + 5);
    EXPECT_EQ(o.log().front().frame, 5u) << "the five oldest gave way";
    EXPECT_EQ(o.log().back().frame, cap + 4);
    // Each play is followed by exactly one advance, so a play's frame equals its number. With five
    // entries dropped, the oldest one left is play 5, an odd one and therefore "pop".
    std::uint64_t expect = 5;
    for (const engine::PlayedSound& p : o.log()) {
        ASSERT_EQ(p.frame, expect);
        EXPECT_EQ(p.clip, expect % 2 ? "pop" : "medium_attack_voice_1");
        ++expect;
    }
    // Read only after the expectations above, which may allocate themselves. The stretch takes in
    // whole play and advance calls, so starting and ending voices must not allocate here either.
    const long before = g_allocations;
    for (std::size_t i = 0; i < 3 * cap; ++i)
        play_next();
    EXPECT_EQ(g_allocations, before);
}

TYPED_TEST(AnyOutput, EmptyOrMissingClipsNeverSound) {
    auto& o = this->out;
    // Voice 0 means "no voice", and it must never count as playing.
    EXPECT_EQ(o.play(nullptr, 1, 1, false), 0u);
    auto empty = std::make_shared<engine::AudioClip>();
    // Asked to loop, because a loop over no samples has no end to reach and could otherwise be
    // taken for a voice that plays forever.
    EXPECT_FALSE(o.is_playing(o.play(empty, 1, 1, true)));
    EXPECT_FALSE(o.is_playing(0));
    o.set_pitch(999, 2);  // unknown voices are ignored
    o.set_volume(999, 2);
    o.stop(999);
    EXPECT_EQ(o.active_voices(), 0u);
}

// A frame can ask for any number of one-shots (a clip whose events all play a sound): every
// output keeps the same voice cap, and a play costs the same however many came before it.
template <typename T>
struct CountingOutput : T {
    // Mutable because is_playing is const in the interface, yet has to count its calls.
    mutable long asked = 0;
    // Counts the question and passes it on, so the output behaves as before while the test sees
    // how many voices the audio source looks through.
    bool is_playing(engine::VoiceId v) const override {
        ++asked;
        return T::is_playing(v);
    }
};

TYPED_TEST(AnyOutput, ManyPlaysInOneFrameKeepTheVoiceCapAndAFlatCost) {
    CountingOutput<TypeParam> out;
    engine::Scene scene;
    // The source gets its output through the scene's service, registered under the interface type,
    // so its calls go through the counting override. The output is declared before the scene and
    // outlives it.
    scene.set_service<engine::AudioOutput>(&out);
    auto& source = scene.create_object("speaker").add_component<engine::AudioSource>();
    auto clip = make_clip("tick", 48000, 1.0, 0.1f);
    // Returns how often is_playing was asked during these n plays, a measure of cost that does not
    // depend on the machine's speed.
    auto play = [&](int n) {
        const long before = out.asked;
        for (int i = 0; i < n; ++i)
            source.play_one_shot(clip);
        return out.asked - before;
    };
    play(400);
    EXPECT_EQ(out.active_voices(), engine::kMaxVoices);
    // However many have played, a play asks after at most a cap's worth of voices.
    const long later = play(200);
    // Each play may ask about every voice under the cap and one more. A source that remembered all
    // it had ever played would ask more with each play.
    EXPECT_LE(later, 200 * static_cast<long>(engine::kMaxVoices + 1));
    EXPECT_TRUE(source.is_playing());
    source.stop();
    EXPECT_FALSE(source.is_playing());
}

// ---- null output --------------------------------------------------------------------------

struct NullTimingCase {
    double clip_seconds;
    float pitch;
    bool loop;
    // The last step after which the voice still plays. For 1 s at pitch 1.25 the sound lasts 0.8
    // s, or 48 frames, so it plays after step 47 and is over after step 48. The 1000 of the
    // looping case is just a long time.
    int last_frame_playing;  // at 60 frames a second
};

TEST(NullAudioOutput, VoicesLastClipLengthOverPitchInGameTime) {
    const NullTimingCase cases[] = {
        {0.5, 1.0f, false, 29},  {0.5, 2.0f, false, 14},  {0.5, 0.5f, false, 59},
        {1.0, 1.25f, false, 47}, {0.5, 1.0f, true, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.clip_seconds << " s at pitch " << c.pitch << (c.loop ? " looping" : ""));
        engine::NullAudioOutput o;
        auto v = o.play(make_clip("c", 44100, c.clip_seconds, 0), 1, c.pitch, c.loop);
        for (int f = 1; f <= c.last_frame_playing; ++f)
            o.advance(1.0 / 60);
        EXPECT_TRUE(o.is_playing(v));
        o.advance(1.0 / 60);
        // One step later only the looping voice may be left.
        EXPECT_EQ(o.is_playing(v), c.loop);
        o.stop(v);
        EXPECT_FALSE(o.is_playing(v));
    }
}

TEST(NullAudioOutput, PitchChangesMidVoiceAndLayeredVoicesKeepTheirOwnTime) {
    engine::NullAudioOutput o;
    auto clip = make_clip("c", 44100, 1.0, 0);
    auto a = o.play(clip, 1, 1, false);
    auto b = o.play(clip, 1, 1, false);
    o.advance(0.25);
    o.set_pitch(a, 3);  // three quarters of the clip left, now played in a quarter second
    // Stops 0.1 ms short of the end, and the 0.2 ms below carry it over. The margins keep rounding
    // from deciding the result.
    o.advance(0.2499);
    EXPECT_TRUE(o.is_playing(a));
    o.advance(0.0002);
    EXPECT_FALSE(o.is_playing(a));
    EXPECT_TRUE(o.is_playing(b));
    o.set_pitch(b, 0);  // held in place
    o.advance(10);
    EXPECT_TRUE(o.is_playing(b));
    o.stop_all();
    EXPECT_EQ(o.active_voices(), 0u);
}

// ---- SDL device ---------------------------------------------------------------------------

TEST(SdlAudioOutput, OpensADeviceAndKeepsAboutFiftyMillisecondsQueued) {
    // Must be set before the output is built, since SDL reads it when audio is opened. The dummy
    // driver needs no sound card.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::vector<std::string> reports;
    audio::SdlAudioOutput::Options opt;
    // The callback writes into reports, which is declared earlier and so outlives the output.
    opt.report = [&](const std::string& line) { reports.push_back(line); };
    audio::SdlAudioOutput out(opt);
    ASSERT_TRUE(out.has_device());
    EXPECT_TRUE(reports.empty());
    auto v = out.play(make_sine(44100, 0.5, 440, 0.5f), 1, 1, false);
    out.advance(1.0 / 60);
    // Queued bytes / bytes per frame / rate gives seconds. A frame holds one float for each
    // channel.
    const double frame_bytes = sizeof(float) * out.mixer().channels();
    double queued = out.queued_bytes() / frame_bytes / out.mixer().output_rate();
    // The device may already have taken a buffer of up to 1024 frames.
    EXPECT_LE(queued, 0.061);
    // The queue is filled to about 60 ms, less what the device has already taken. At 48000 Hz a
    // buffer of 1024 frames is 21 ms, so as little as 38 ms may remain.
    EXPECT_GE(queued, 0.06 - 1024.0 / out.mixer().output_rate() - 0.001);
    EXPECT_TRUE(out.is_playing(v));
    // Pumping again may only top the queue up. If it added a full load each time, the delay before
    // a sound is heard would keep growing.
    out.pump();
    EXPECT_LE(out.queued_bytes() / frame_bytes / out.mixer().output_rate(), 0.061);
}

TEST(SdlAudioOutput, WithoutADeviceItSaysSoOnceAndStillKeepsTime) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    std::vector<std::string> reports;
    audio::SdlAudioOutput::Options opt;
    opt.report = [&](const std::string& line) { reports.push_back(line); };
    audio::SdlAudioOutput out(opt);
    // Set back straight after the constructor, which has already tried to open the device, so a
    // failed check below cannot leave the bad name for later tests.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_FALSE(out.has_device());
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("audio"), std::string::npos);
    auto v = out.play(make_clip("c", 44100, 0.1, 0.2f), 1, 1, false);
    // The clip lasts six frames of 1/60 s: it still plays after five, and the two more below take
    // it past the end with a frame to spare.
    for (int f = 0; f < 5; ++f)
        out.advance(1.0 / 60);
    EXPECT_TRUE(out.is_playing(v));
    out.advance(1.0 / 60);
    out.advance(1.0 / 60);
    EXPECT_FALSE(out.is_playing(v));
    EXPECT_EQ(out.mixer().log().size(), 1u);
    // Without a device nothing may be queued, as nobody would ever take it out.
    EXPECT_EQ(out.queued_bytes(), 0u);
}

// ALSA on a machine without a sound card prints a dozen "ALSA lib ..." lines while SDL probes
// it; the game opens audio quietly and says itself, once, that it runs silent.
TEST(SdlAudioOutput, OpensQuietlyAndANoDeviceNoticeIsOneLogProblem) {
    setenv("SDL_AUDIODRIVER", "alsa", 1);
    // Flushed before the switch, so text already waiting in the buffer goes to the real stderr and
    // not into the file.
    std::fflush(stderr);
    std::FILE* err = std::tmpfile();
    ASSERT_NE(err, nullptr);
    // The redirection is made on descriptor 2 itself, so it also catches what a C library prints
    // on its own. The copy is kept for putting stderr back.
    const int saved = dup(2);
    dup2(fileno(err), 2);
    std::vector<std::string> problems;
    bool device = false;
    {
        // In a scope of its own, so the output is closed while stderr still goes to the file and
        // messages from closing are caught too. The lines are copied out before the capture ends.
        engine::LogCapture log;
        audio::SdlAudioOutput out;
        out.advance(1.0 / 60);
        device = out.has_device();
        problems = log.lines;
    }
    // Flushed once more, so the last of the text lands in the file before descriptor 2 points back
    // to the real stderr.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string text;
    std::rewind(err);
    // The variable is an int because EOF lies outside the range of a byte; a char could confuse
    // the two.
    for (int c; (c = std::fgetc(err)) != EOF;)
        text += static_cast<char>(c);
    std::fclose(err);

    EXPECT_EQ(text.find("ALSA lib"), std::string::npos) << text;
    // The result depends on the machine, so both outcomes are accepted: with a sound card there is
    // nothing to report, without one exactly one line.
    if (device) {
        EXPECT_TRUE(problems.empty());
    } else {
        ASSERT_EQ(problems.size(), 1u) << text;
        EXPECT_NE(problems[0].find("no sound"), std::string::npos) << problems[0];
        EXPECT_NE(problems[0].find("continues silently"), std::string::npos) << problems[0];
    }
}

}  // namespace
