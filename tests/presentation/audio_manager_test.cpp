#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content/panels.hpp"
#include "engine/audio_source.hpp"
#include "engine/log.hpp"
#include "engine/null_audio_output.hpp"
#include "engine/scene.hpp"
#include "presentation/AudioManager.hpp"

using engine::AudioSource;
using engine::ClipPtr;
using engine::Ref;
using engine::SceneObject;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// At 1000 samples a second the length is easy to follow: the default 0.5 s gives 500 samples.
// Tests rely on that half second when they advance the output.
ClipPtr make_clip(std::string name, double seconds = 0.5) {
    auto clip = std::make_shared<engine::AudioClip>();
    clip->name = std::move(name);
    clip->sample_rate = 1000;
    clip->samples.assign(static_cast<std::size_t>(seconds * clip->sample_rate), 0.1f);
    return clip;
}

using SourceField = AudioManager::Source AudioManager::*;
using ListField = AudioManager::ClipList AudioManager::*;
using Operation = void (AudioManager::*)();

struct CueCase {
    const char* field;
    SourceField source;
    ListField list;  // null for a plain cue
    const char* operation;
    Operation call;
};

// The # operator turns the field and operation names into strings, so text and pointer cannot
// drift apart. The list is passed whole because it may be nullptr.
#define CUE(field, list, op) \
    { #field, &AudioManager::field, list, #op, &AudioManager::op }
// The names are paired by hand because they follow no single pattern: BossSFX1 goes with
// Play_Boss1_SFX, for example. A new cue needs a row here to be covered by the loops below and by
// the one-source-per-cue count.
const std::vector<CueCase> kCues = {
    CUE(SFX_Teleportation, &AudioManager::_SFX_Teleportation, Play_SFX_Teleportation),
    CUE(SFX_Object_Hit_Ground, &AudioManager::_SFX_Object_Hit_Ground, Play_SFX_ObjectHitGround),
    CUE(SFX_Enemy_Hit_Ground, &AudioManager::_SFX_Enemy_Hit_Ground, Play_SFX_EnemyHitGround),
    CUE(SFX_Katana_Swoosh, &AudioManager::_SFX_Katana_Swoosh, Play_SFX_KatanaSwoosh),
    CUE(SFX_EnemyScream, &AudioManager::_SFX_EnemyScream, Play_SFX_EnemyScream),
    CUE(SFX_MediumAttack_MaleVoice, &AudioManager::_SFX_MediumAttack_MaleVoice,
        Play_SFX_MediumAttack_MaleVoice),
    CUE(SFX_ShortAttack_MaleVoice, &AudioManager::_SFX_ShortAttack_MaleVoice,
        Play_SFX_ShortAttack_MaleVoice),
    CUE(WinMusic, nullptr, Play_Win_Music),
    CUE(WinSFX, nullptr, Play_Win_SFX),
    CUE(PopSFX, nullptr, Play_Pop_SFX),
    CUE(ErrorSFX, nullptr, Play_Error_SFX),
    CUE(SFX_Punch, &AudioManager::_SFX_Punch, Play_SFX_Punch),
    CUE(CorrectSFX, nullptr, Play_Correct_SFX),
    CUE(FireLoopSFX, nullptr, Play_FireLoop_SFX),
    CUE(StartSFX, nullptr, Play_Start_SFX),
    CUE(BossLaughSFX, nullptr, Play_BossLaugh_SFX),
    CUE(BossSFX1, nullptr, Play_Boss1_SFX),
    CUE(BossSFX2, nullptr, Play_Boss2_SFX),
    CUE(BossSFX3, nullptr, Play_Boss3_SFX),
    CUE(CompleteMorph, nullptr, Play_CompleteMorph_SFX),
    CUE(PlayerDeathSFX, nullptr, Play_PlayerDeath_SFX),
    CUE(BuffSFX, nullptr, PLay_BuffSFX),
    CUE(StarSFX, nullptr, Play_Star_SFX),
};
#undef CUE

// A small stand-in for the game's sound object: every source's own clip is named after its
// field, and every list holds `list_size` clips named "<list>#<i>".
AudioManager& build_manager(engine::Scene& scene, int list_size = 2) {
    SceneObject& root = scene.create_object("AudioManager");
    // Filled in the order of kCues, so sources[i] belongs to kCues[i] when the manager's fields
    // are set below.
    std::vector<AudioSource*> sources;
    for (const CueCase& c : kCues) {
        auto& s = root.create_child(c.field).add_component<AudioSource>();
        s.clip = make_clip(c.field);
        // The fire is the only cue whose source loops; comparing member pointers picks it out
        // without a name check.
        s.loop = c.source == &AudioManager::FireLoopSFX;
        sources.push_back(&s);
    }
    auto& m = root.add_component<AudioManager>();
    for (std::size_t i = 0; i < kCues.size(); ++i) {
        m.*(kCues[i].source) = sources[i];
        if (kCues[i].list)
            for (int k = 0; k < list_size; ++k)
                (m.*(kCues[i].list))
                    .push_back(
                        make_clip(std::string("_") + kCues[i].field + "#" + std::to_string(k)));
    }
    return m;
}

struct AudioManagerTest : ::testing::Test {
    engine::NullAudioOutput out;  // outlives the scene, whose sources stop on teardown
    engine::Scene scene;

    AudioManagerTest() {
        // The fixed step equals the frame length that frame() passes to tick.
        scene.time.fixed_delta_time = kFrame;
        scene.set_service<engine::AudioOutput>(&out);
    }
    // Runs the phases of one frame by hand, then moves the output on by the same time, so clips
    // age together with the scene.
    void frame() {
        scene.tick(kFrame);
        scene.pre_render();
        scene.post_render();
        scene.end_frame();
        out.advance(kFrame);
    }
    // The clips started since the last clear_log, in order, whether or not they still sound.
    std::vector<std::string> played() const {
        std::vector<std::string> names;
        for (const auto& p : out.log())
            names.push_back(p.clip);
        return names;
    }
};

TEST_F(AudioManagerTest, EveryOperationPlaysItsOwnCueByNameAndDirectly) {
    // With one clip in each list the random pick has a single outcome, so the expected name is
    // certain: "_SFX_Punch#0" for a list cue, "PopSFX" for a plain one.
    AudioManager& m = build_manager(scene, 1);
    for (const CueCase& c : kCues) {
        SCOPED_TRACE(c.operation);
        std::string expected = c.list ? std::string("_") + c.field + "#0" : c.field;

        out.clear_log();
        ASSERT_TRUE(m.call_operation(c.operation));
        // Comparing the whole log also catches an operation that starts a second sound besides its
        // own.
        ASSERT_EQ(played(), std::vector<std::string>{expected});
        EXPECT_TRUE((m.*(c.source))->is_playing());

        out.clear_log();
        (m.*c.call)();
        EXPECT_EQ(played(), std::vector<std::string>{expected});
    }
}

TEST_F(AudioManagerTest, OneShotCuePicksUniformlyFromItsList) {
    // A fixed seed makes the counts below the same on each run.
    scene.random.set_seed(7);
    AudioManager& m = build_manager(scene, 1);
    m._SFX_Katana_Swoosh.push_back(make_clip("_SFX_Katana_Swoosh#1"));
    m._SFX_Katana_Swoosh.push_back(make_clip("_SFX_Katana_Swoosh#2"));

    struct Case {
        Operation call;
        std::map<std::string, int> expected_min;  // clip -> fewest plays out of 600
    };
    // Over 600 plays, three clips get about 200 each with a spread of roughly 12, so a floor of
    // 120 passes any fair pick but fails one that neglects a clip.
    const Case cases[] = {
        {&AudioManager::Play_SFX_Punch, {{"_SFX_Punch#0", 600}}},
        {&AudioManager::Play_SFX_KatanaSwoosh,
         {{"_SFX_Katana_Swoosh#0", 120},
          {"_SFX_Katana_Swoosh#1", 120},
          {"_SFX_Katana_Swoosh#2", 120}}},
    };
    for (const Case& c : cases) {
        std::map<std::string, int> counts;
        for (int i = 0; i < 600; ++i) {
            (m.*c.call)();
            ++counts[out.log().back().clip];
            out.advance(1.0);  // let it finish, so voices do not pile up
        }
        // Also rules out the source's own clip, "SFX_Katana_Swoosh", which would appear as a
        // fourth name.
        ASSERT_EQ(counts.size(), c.expected_min.size()) << "only listed clips, every one of them";
        for (const auto& [clip, at_least] : c.expected_min)
            EXPECT_GE(counts[clip], at_least) << clip;
    }
}

TEST_F(AudioManagerTest, OneShotsLayerWhilePlainCuesRestart) {
    AudioManager& m = build_manager(scene);
    // Volume and pitch are moved off their usual 1 so that a play ignoring the source's settings
    // would show in the log.
    m.SFX_Punch->volume = 0.6f;
    m.SFX_Punch->set_pitch(1.25f);
    m.Play_SFX_Punch();
    m.Play_SFX_Punch();
    ASSERT_EQ(out.log().size(), 2u);
    EXPECT_EQ(out.active_voices(), 2u) << "two calls in one frame sound together";
    for (const auto& p : out.log()) {
        EXPECT_FLOAT_EQ(p.volume, 0.6f) << "played at the source's volume, scale 1";
        EXPECT_FLOAT_EQ(p.pitch, 1.25f);
    }
    // Silences the two punches, so the voice counts below are those of the pop alone.
    out.stop_all();

    // The pop clip lasts 0.5 s: a second call 0.3 s in starts it over, so it still sounds
    // 0.3 s later, past where the first play would have ended.
    m.Play_Pop_SFX();
    m.Play_Pop_SFX();
    EXPECT_EQ(out.active_voices(), 1u) << "a plain cue never overlaps itself";
    out.advance(0.3);
    m.Play_Pop_SFX();
    out.advance(0.3);
    EXPECT_EQ(out.active_voices(), 1u);
    EXPECT_TRUE(m.PopSFX->is_playing());
}

TEST_F(AudioManagerTest, CorrectPitchLadderIsKeptOnTheSource) {
    AudioManager& m = build_manager(scene);
    // As the praise comments do: perfect raises then plays, good resets then plays.
    for (int i = 0; i < 3; ++i) {
        // Each step builds on the pitch the source kept from the last one: 1.1, 1.2, 1.3. If
        // playing reset it, the second would be 1.1 again.
        m.CorrectSFX->set_pitch(m.CorrectSFX->pitch() + 0.1f);
        m.Play_Correct_SFX();
        frame();
    }
    m.CorrectSFX->set_pitch(1);
    AudioManager::Instance->Play_Correct_SFX();
    std::vector<float> pitches;
    for (const auto& p : out.log())
        pitches.push_back(p.pitch);
    ASSERT_EQ(pitches.size(), 4u);
    EXPECT_NEAR(pitches[0], 1.1f, 1e-5);
    EXPECT_NEAR(pitches[1], 1.2f, 1e-5);
    EXPECT_NEAR(pitches[2], 1.3f, 1e-5);
    EXPECT_NEAR(pitches[3], 1.0f, 1e-5);
}

TEST_F(AudioManagerTest, FireLoopSoundsUntilStoppedAndStopWhileSilentDoesNothing) {
    AudioManager& m = build_manager(scene);
    m.Play_Pop_SFX();
    m.Stop_FireLoop_SFX();
    EXPECT_EQ(played(), std::vector<std::string>{"PopSFX"});
    EXPECT_TRUE(m.PopSFX->is_playing()) << "stopping the silent loop leaves other cues alone";

    m.Play_FireLoop_SFX();
    // 300 frames at 1/60 s make 5 s, ten times the clip's length, so a source that did not loop
    // would have fallen silent long before.
    for (int i = 0; i < 300; ++i)
        frame();
    EXPECT_TRUE(m.FireLoopSFX->is_playing()) << "5 s on, a 0.5 s loop still sounds";
    EXPECT_TRUE(out.log().back().loop);
    m.Stop_FireLoop_SFX();
    EXPECT_FALSE(m.FireLoopSFX->is_playing());
    m.Stop_FireLoop_SFX();
    EXPECT_FALSE(m.FireLoopSFX->is_playing());
}

TEST_F(AudioManagerTest, FirstManagerSurvivesReloadsAndLaterCopiesRemoveThemselves) {
    // A Ref becomes empty when its object is destroyed, so these can still be asked after a load
    // has removed what they pointed to.
    std::vector<Ref<SceneObject>> built;
    // Runs once for the first build and again for each load, so every pass makes a new manager
    // that must give way to the one already there.
    scene.set_scene_builder(0, [&](engine::Scene& s) {
        engine::Scene::BuildScope scope(s);
        built.emplace_back(build_manager(s).object());
        s.create_object("Level");
    });
    scene.build_scene(0);
    frame();
    // Counts the manager's tree and the Level object. After the reload a new Level replaces the
    // old one and the copy is gone, so the number must come out the same.
    const std::size_t objects = scene.object_count();
    Ref<AudioManager> first = AudioManager::Instance;
    ASSERT_TRUE(first);
    EXPECT_EQ(&first->object(), built[0].get());
    first->PopSFX->set_pitch(1.4f);

    scene.load_scene(0);
    frame();
    frame();
    ASSERT_EQ(built.size(), 2u);
    EXPECT_TRUE(built[0]) << "the first manager's object outlives the load";
    EXPECT_FALSE(built[1]) << "the copy removed its whole object";
    EXPECT_EQ(AudioManager::Instance, first);
    EXPECT_EQ(scene.find_component<AudioManager>(), first.get());
    EXPECT_EQ(scene.object_count(), objects) << "the copy's sources went with it";
    EXPECT_FLOAT_EQ(first->PopSFX->pitch(), 1.4f) << "pitches carry across reloads";

    // A second manager made in the same scene, outside any load, backs off the same way.
    Ref<SceneObject> extra(build_manager(scene).object());
    frame();
    EXPECT_FALSE(extra);
    EXPECT_EQ(AudioManager::Instance, first);
}

TEST_F(AudioManagerTest, SetupFaultsAreReportedNotFatal) {
    AudioManager& m = build_manager(scene);
    m._SFX_EnemyScream.clear();
    m.BossSFX2 = nullptr;
    // Starts capturing after the setup, so the two lines counted below are one for the emptied
    // list and one for the missing source.
    engine::LogCapture log;
    m.Play_SFX_EnemyScream();
    m.Play_Boss2_SFX();
    EXPECT_TRUE(out.log().empty());
    EXPECT_EQ(log.lines.size(), 2u);
}

TEST(AudioWiringTest, EverySourceAndListIsFilledFromTheSynthesizedCues) {
    engine::Scene scene;
    auto* m = &content::build_sound_cues(scene);
    SceneObject& root = m->object();
    EXPECT_EQ(AudioManager::Instance.get(), m);

    // Holds source addresses: two fields wired to the same source would collapse into one entry
    // and leave the set smaller than the table.
    std::set<const AudioSource*> distinct;
    for (const CueCase& c : kCues) {
        SCOPED_TRACE(c.field);
        const AudioManager::Source& s = m->*(c.source);
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->clip);
        // A source may sit on the manager's own object or anywhere below it; one elsewhere in the
        // scene would be lost at the next load and leave its field empty.
        EXPECT_TRUE(s->object().transform().is_child_of(root.transform()) || &s->object() == &root)
            << "only the manager's own tree survives loads";
        EXPECT_FLOAT_EQ(s->pitch(), 1.0f);
        EXPECT_GT(s->volume, 0.0f);
        EXPECT_EQ(s->loop, c.source == &AudioManager::FireLoopSFX);
        distinct.insert(s.get());
        if (c.list) {
            const auto& list = m->*(c.list);
            EXPECT_FALSE(list.empty());
            for (const ClipPtr& clip : list)
                EXPECT_TRUE(clip);
        }
    }
    EXPECT_EQ(distinct.size(), kCues.size()) << "one source per cue";
    EXPECT_LT(m->WinMusic->volume, m->WinSFX->volume) << "music sits under the effects";

    // A reloaded scene wires a fresh copy: it shares the clips built the first time.
    SceneObject& copy = content::build_sound_cues(scene).object();
    auto* copy_pop = copy.find("PopSFX")->get_component<AudioSource>();
    // Compares clip pointers, not samples: equal means both sources share one clip in memory, so a
    // reload does not synthesize it again.
    EXPECT_EQ(copy_pop->clip, m->PopSFX->clip);
    EXPECT_EQ(AudioManager::Instance.get(), m);
}

}  // namespace
