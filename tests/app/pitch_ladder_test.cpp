// The pop ladder as a player hears it: the practice scene sounds through the software mixer, the
// finger goes through the real frame loop, and each pop's pitch is measured in the mixed output.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "audio/mixer.hpp"
#include "engine/audio_source.hpp"
#include "engine/ui.hpp"
#include "presentation/AudioManager.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 48000;
constexpr int kFps = 60;
constexpr int kFrameSamples = kRate / kFps;

// Frequency of a tone from its rising zero crossings, interpolated between samples.
double tone_hz(const std::vector<float>& s, std::size_t from, std::size_t to) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to && i < s.size(); ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double t = static_cast<double>(i - 1) + s[i - 1] / (s[i - 1] - s[i]);
            if (first < 0) first = t;
            last = t;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return (crossings - 1) / (last - first) * kRate;
}

// Where a pop is measured: past its opening blip, before its tail fades out.
constexpr double kWindowStart = 0.020;
constexpr double kWindowEnd = 0.055;

std::size_t at(std::size_t onset, double seconds) {
    return onset + static_cast<std::size_t>(seconds * kRate);
}

class PitchLadder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("traceblade-pitch-" + std::to_string(::getpid()));
        app::Options o;
        o.data_dir = (dir_ / "data").string();
        o.practice = "0148";
        ASSERT_FALSE(session_.init(o, &mixer_));
        steps(kFps);  // the turn opens and anything it sounded dies away
        // The pop clip at pitch 1, measured the same way, is the ladder's reference.
        audio::Mixer alone(kRate, 1);
        alone.play(AudioManager::Instance->PopSFX->clip, 1, 1, false);
        std::vector<float> ref(kRate / 10);
        alone.mix(ref.data(), static_cast<int>(ref.size()));
        ref_hz_ = tone_hz(ref, at(0, kWindowStart), at(0, kWindowEnd));
        ASSERT_GT(ref_hz_, 500);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // One frame of the game, then that frame's share of the mixed sound.
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            session_.step(1.0f / kFps);
            const std::size_t end = out_.size();
            out_.resize(end + kFrameSamples);
            mixer_.mix(out_.data() + end, kFrameSamples);
        }
    }
    engine::Vec2 dot(int i) {
        engine::SceneObject* d = session_.scene().find("Main Camera/Canvas/InGame/DrawArea/Dot_" +
                                                       std::to_string(i + 1));
        return d ? d->get_component<engine::UiRect>()->rect_in_canvas().center() : engine::Vec2{};
    }
    // Sends a pointer event and runs its frame; returns where that frame's sound begins.
    std::size_t pointer(engine::InputEvent::Kind kind, int dot_index) {
        session_.push_input({kind, 0, dot(dot_index), {}});
        const std::size_t onset = out_.size();
        steps(1);
        return onset;
    }
    double pitch_at(std::size_t onset) const {
        return tone_hz(out_, at(onset, kWindowStart), at(onset, kWindowEnd)) / ref_hz_;
    }

    fs::path dir_;
    audio::Mixer mixer_{kRate, 1};
    app::Session session_;
    std::vector<float> out_;
    double ref_hz_ = 0;
};

TEST_F(PitchLadder, EachPopSoundsItsOwnStepAndKeepsIt) {
    using Kind = engine::InputEvent::Kind;
    const std::size_t first = pointer(Kind::PointerDown, 0);
    steps(6);  // the pop is over before the next dot
    const std::size_t second = pointer(Kind::PointerMove, 1);
    steps(6);
    const std::size_t back = pointer(Kind::PointerMove, 0);  // takes dot 1 back
    // Lifted on the next frame: a one-dot trace is dropped and the ladder starts over, but the
    // pop still sounding keeps its note.
    pointer(Kind::PointerUp, 0);
    steps(6);

    std::vector<std::string> played;
    for (const auto& p : mixer_.log())
        if (p.frame > kFps) played.push_back(p.clip);
    ASSERT_EQ(played, (std::vector<std::string>{"pop", "pop", "pop"}))
        << "only the three pops sound, so the output is theirs";
    EXPECT_NEAR(pitch_at(first), 1.0, 0.01) << "the first dot";
    EXPECT_NEAR(pitch_at(second), 1.1, 0.01) << "one step up";
    EXPECT_NEAR(pitch_at(back), pitch_at(second), 0.01) << "a take-back sounds the removed dot";
    EXPECT_NEAR(pitch_at(back), 1.1, 0.01) << "measured after the lift";
    EXPECT_NEAR(AudioManager::Instance->PopSFX->pitch(), 1.0f, 1e-5f)
        << "the next trace starts the ladder at the bottom";
}

}  // namespace
