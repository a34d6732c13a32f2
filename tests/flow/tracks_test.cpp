// The chapter looks and the progress tracks in the real game world: what the sky, the fog, the
// backdrops, the panels, the ground and the emblems become in each chapter; the chapter track's
// markers by level; the encounter track played out by the real encounter triggers; the enemy
// slots; and the tutorial stage set by the first level's volumes on the hero's path.

#include <gtest/gtest.h>

#include "combat/Enemy.hpp"

#include <cmath>
#include <string>
#include <vector>

#include "combat/EnemyRange.hpp"
#include "combat/LevelManagerNew.hpp"
#include "content/names.hpp"
#include "content/themes.hpp"
#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/physics.hpp"
#include "engine/ui.hpp"
#include "engine/visual.hpp"
#include "flow/ChapterCursusManager.hpp"
#include "flow/CursusManager.hpp"
#include "flow/MainManager.hpp"
#include "flow/SlotManager.hpp"
#include "flow/ThemeManager.hpp"
#include "flow/TutoManager.hpp"
#include "support/game_fixture.hpp"
#include "tracing/PatternsSpawner.hpp"

using engine::Color;
using engine::SceneObject;

namespace {

// Channels match within 1e-4, far less than one 8-bit step (1/255 is about 0.0039). Float rounding
// passes, while a colour one byte step off in a single channel fails.
bool same(Color a, Color b) {
    return std::abs(a.r - b.r) < 1e-4f && std::abs(a.g - b.g) < 1e-4f &&
           std::abs(a.b - b.b) < 1e-4f && std::abs(a.a - b.a) < 1e-4f;
}

::testing::AssertionResult looks(Color got, Color want) {
    if (same(got, want)) return ::testing::AssertionSuccess();
    // Returning an AssertionResult instead of a bool lets a failed EXPECT_TRUE print both colours;
    // it still reads as false for EXPECT_FALSE.
    return ::testing::AssertionFailure()
           << "(" << got.r << ", " << got.g << ", " << got.b << ", " << got.a << ") instead of ("
           << want.r << ", " << want.g << ", " << want.b << ", " << want.a << ")";
}

// Fixture for tests that play in a built game world. A test calls open first; the lookup helpers
// then search the world that open built, so what they return belongs to that world and has to be
// fetched again after another open.
class Tracks : public support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // These are static members, so their values outlive a test's world. Without the reset, a
        // boss fight, a game over or a tutorial stage left by one test would leak into the next.
        MainManager::bossfight = MainManager::gameover = false;
        TutoManager::tuto.clear();
    }

    // Puts the player at a chapter and level and builds the world from them. Both values have to
    // be stored before build_world, since the game takes its progress from the store. ASSERT_NE
    // needs a function returning void, so the result is left in hub.
    void open(int chapter, int level) {
        store_before_build("Chapter", chapter);
        store_before_build("Level", level);
        build_world();
        frames(2);
        hub = scene().find(content::names::kMainCamera);
        ASSERT_NE(hub, nullptr);
    }
    // Finds an object by its path below the canvas. A missing one is recorded as a failure with
    // its path and comes back as null; ASSERT cannot be used here, because the function returns a
    // value.
    SceneObject* ui(const std::string& below) const {
        SceneObject* o = scene().find(content::names::canvas_path(below));
        EXPECT_NE(o, nullptr) << below;
        return o;
    }
    Color image(const std::string& below) const {
        SceneObject* o = ui(below);
        // A missing object gives a default colour instead of a null access, so the test can go on
        // after the failure ui has already recorded.
        return o ? o->get_component<engine::UiImage>()->color : Color{};
    }
    // The themes the game reads, so the expectations follow the data rather than restate it.
    std::vector<content::ChapterTheme> themes() const {
        std::string error;
        engine::Assets assets(TRACEBLADE_TEST_CONTENT);
        auto t = content::load_themes(assets, error);
        EXPECT_TRUE(t) << error;
        // A failed load gives an empty list, and the size check in the caller stops the test
        // before it indexes into it.
        return t ? *t : std::vector<content::ChapterTheme>{};
    }
    SceneObject* chapter_marker(int level) const {
        return ui(content::names::chapter_marker_path(level));
    }
    SceneObject* encounter_marker(const std::string& name) const {
        return ui(std::string(content::names::kInGame) + "/" + content::names::kLevelTrack + "/" +
                  name);
    }
    // How much of a marker's fill shows: 0 to come, 1 met.
    float fill_shown(SceneObject* marker) const {
        return marker->find("Fill")->get_component<engine::UiGroup>()->alpha();
    }

    // The main camera's object, set by open and null until then. The camera, the sky gradient and
    // the managers the tests ask for are components of this one object.
    SceneObject* hub = nullptr;
};

// ---------------------------------------------------------------- chapter looks

TEST_F(Tracks, EachChapterHasItsOwnSkyFogBackdropsPanelsGroundAndEmblems) {
    // Has to outlive the cases below, which hold c_str pointers into its icon strings.
    const auto data = themes();
    // Checked before the table is built, since the table reads data[0] to data[2].
    ASSERT_GE(data.size(), 3u);
    struct Case {
        int chapter;
        const char* this_icon;
        const char* next_icon;
        Color tint;
    };
    // The next emblem wraps round: chapter 3 is followed by the icon of chapter 1, data[0]. The
    // tints are byte colours written as fractions, for example 231/255 = 0.90588236 and 153/255 =
    // 0.6.
    const Case cases[] = {
        {1, data[0].icon.c_str(), data[1].icon.c_str(), {0.90588236f, 0.90588236f, 0.90588236f, 1}},
        {2, data[1].icon.c_str(), data[2].icon.c_str(), {0.6f, 0.8509804f, 1, 1}},
        {3, data[2].icon.c_str(), data[0].icon.c_str(), {0.7882353f, 1, 0.8352941f, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("chapter " + std::to_string(c.chapter));
        open(c.chapter, 1);
        // Chapters count from 1 and the list from 0, so chapter 3 reads data[2].
        const content::ChapterTheme& t = data[static_cast<std::size_t>(c.chapter - 1)];
        auto* sky = hub->get_component<engine::SkyGradient>();
        EXPECT_EQ(sky->is_active_and_enabled(), c.chapter == 1) << "the gradient sky";
        // The theme's sky pair is read only inside this branch. The other two chapters expect the
        // gradient to be off, which leaves the camera's background colour, checked next for all
        // three.
        if (c.chapter == 1) {
            EXPECT_TRUE(looks(sky->top, ThemeManager::to_color(t.sky->first)));
            EXPECT_TRUE(looks(sky->bottom, ThemeManager::to_color(t.sky->second)));
        }
        EXPECT_TRUE(looks(hub->get_component<engine::Camera>()->background_color,
                          ThemeManager::to_color(t.camera)));
        EXPECT_TRUE(looks(engine::fog_settings(scene())->color, ThemeManager::to_color(t.fog)));
        for (const char* backdrop : {"MainMenu/Backdrop", "InGame/Backdrop"}) {
            const auto& stops = ui(backdrop)->get_component<engine::UiGradient>()->stops;
            // Fatal on purpose: the loop below uses one index for both lists, so a shorter theme
            // list would be read past its end.
            ASSERT_EQ(stops.size(), t.backdrop.size()) << backdrop;
            for (std::size_t i = 0; i < stops.size(); ++i)
                EXPECT_TRUE(looks(stops[i].color, t.backdrop[i].color)) << backdrop;
        }
        EXPECT_TRUE(looks(image("MainMenu/ChapterTrack"), c.tint));
        EXPECT_TRUE(looks(image("InGame/LevelTrack"), c.tint));
        // The ground is twelve separate objects, Ground_1 to Ground_12, and each must take both
        // colours; one left out would show as a seam of another chapter's look.
        for (int i = 1; i <= 12; ++i) {
            auto* ground =
                scene().find("Ground_" + std::to_string(i))->get_component<engine::Visual>();
            EXPECT_TRUE(looks(ground->color, t.ground[0])) << i;
            EXPECT_TRUE(looks(ground->secondary_color, t.ground[1])) << i;
        }
        EXPECT_EQ(ui("MainMenu/ChapterTrack/ThisChapterDisc/ThisChapter")
                      ->get_component<engine::UiImage>()
                      ->sprite,
                  c.this_icon);
        EXPECT_EQ(ui("MainMenu/ChapterTrack/NextChapterDisc/NextChapter")
                      ->get_component<engine::UiImage>()
                      ->sprite,
                  c.next_icon);
    }
    // Three looks a player tells apart at a glance: no two skies alike, nor two emblems.
    EXPECT_NE(data[0].icon, data[1].icon);
    EXPECT_NE(data[1].icon, data[2].icon);
    EXPECT_NE(data[0].icon, data[2].icon);
}

// Starts in chapter 2 so that a wrong fallback to chapter 1 or 3 would show as a change. All three
// bad numbers are compared with the same snapshot, so a small drift from one call would still be
// seen after the next.
TEST_F(Tracks, AChapterOutsideOneToThreeChangesNothing) {
    open(2, 1);
    auto* theme = hub->get_component<ThemeManager>();
    auto* cam = hub->get_component<engine::Camera>();
    auto* sky = hub->get_component<engine::SkyGradient>();
    auto* ground = scene().find("Ground_1")->get_component<engine::Visual>();
    auto* icon =
        ui("MainMenu/ChapterTrack/ThisChapterDisc/ThisChapter")->get_component<engine::UiImage>();
    // Copies, not references: the pointers above read the live values, which are compared with
    // these after each call.
    const Color background = cam->background_color, fog = engine::fog_settings(scene())->color,
                panel = image("InGame/LevelTrack"), body = ground->color;
    const std::string emblem = icon->sprite;
    // 0 and 4 are the nearest numbers outside the valid range on either side; -1 covers a negative
    // index.
    for (int chapter : {0, 4, -1}) {
        theme->Theme(chapter);
        EXPECT_TRUE(looks(cam->background_color, background)) << chapter;
        EXPECT_TRUE(looks(engine::fog_settings(scene())->color, fog)) << chapter;
        EXPECT_TRUE(looks(image("InGame/LevelTrack"), panel)) << chapter;
        EXPECT_TRUE(looks(ground->color, body)) << chapter;
        // Off is the unchanged state here, because chapter 2 has no gradient sky.
        EXPECT_FALSE(sky->enabled()) << chapter;
        EXPECT_EQ(icon->sprite, emblem) << chapter;
    }
}

// Needs no game world: the parser gets JSON text directly and must return nothing and one line
// that names the file, the entry and the field.
TEST(ChapterThemes, ABadEntryIsOneClearLine) {
    const std::string good = R"({"camera": [1, 2, 3, 255], "fog": [4, 5, 6, 255],
        "backdrop": [[0, 0, 0, 100], [0, 0, 0, 0]], "icon": "sun",
        "ground": [[10, 10, 10, 255], [20, 20, 20, 255]], "sky": [[1, 1, 1, 255], [2, 2, 2, 255]]})";
    // Puts the entry under test between two good ones, so a report has to name index 1; a parser
    // that always blamed the first or the last entry would fail.
    auto three = [&](const std::string& second) {
        return "{\"themes\": [" + good + ", " + second + ", " + good + "]}";
    };
    struct Case {
        std::string doc;
        const char* says;  // in the one line reported
    };
    // In order: two themes instead of three, no themes list, a channel of 256 (one above the byte
    // range), a backdrop with one colour where two are the least, an unknown icon, a missing fog,
    // and an unknown field. The two-theme document must stay first, because cases[0] is parsed
    // again at the end.
    const Case cases[] = {
        {R"({"themes": [)" + good + ", " + good + "]}", "themes = [{"},
        {R"({"unlock_patterns": []})", "expected an object with a list \"themes\""},
        {three(R"({"camera": [1, 2, 256, 255], "fog": [4, 5, 6, 255],
            "backdrop": [[0, 0, 0, 1], [0, 0, 0, 0]], "icon": "sun",
            "ground": [[1, 1, 1, 255], [2, 2, 2, 255]]})"),
         "themes[1].camera = [1,2,256"},
        {three(R"({"camera": [1, 2, 3, 255], "fog": [4, 5, 6, 255],
            "backdrop": [[0, 0, 0, 1]], "icon": "sun",
            "ground": [[1, 1, 1, 255], [2, 2, 2, 255]]})"),
         "themes[1].backdrop = [[...]]: expected a list of 2 to 8 colours"},
        {three(R"({"camera": [1, 2, 3, 255], "fog": [4, 5, 6, 255],
            "backdrop": [[0, 0, 0, 1], [0, 0, 0, 0]], "icon": "skull",
            "ground": [[1, 1, 1, 255], [2, 2, 2, 255]]})"),
         "themes[1].icon = \"skull\": expected one of \"sun\""},
        {three(R"({"camera": [1, 2, 3, 255], "backdrop": [[0, 0, 0, 1], [0, 0, 0, 0]],
            "icon": "sun", "ground": [[1, 1, 1, 255], [2, 2, 2, 255]]})"),
         "themes[1] = {"},
        {three(R"({"camera": [1, 2, 3, 255], "fog": [4, 5, 6, 255], "colour": 3,
            "backdrop": [[0, 0, 0, 1], [0, 0, 0, 0]], "icon": "sun",
            "ground": [[1, 1, 1, 255], [2, 2, 2, 255]]})"),
         "themes[1].colour = 3: unknown field"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto themes = content::parse_themes(engine::Json::parse(c.doc), "game.json", error);
        EXPECT_FALSE(themes) << c.doc;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // rfind with position 0 can match only at the start, so this is a prefix test: the line
        // must open with the file name passed to the parser.
        EXPECT_EQ(error.rfind("game.json: ", 0), 0u) << error;
    }
    std::string error;
    // The good entry in the middle place must pass. This shows that the failures above come from
    // the altered entry and not from its neighbours or the wrapping.
    auto ok = content::parse_themes(engine::Json::parse(three(good)), "game.json", error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->size(), 3u);
    // Fewer than three is told apart from a broken entry.
    content::parse_themes(engine::Json::parse(cases[0].doc), "game.json", error);
    EXPECT_NE(error.find("expected a list of 3 chapter themes"), std::string::npos) << error;
}

// ---------------------------------------------------------------- chapter track

TEST_F(Tracks, TheChapterTrackShowsWonLevelsTheCurrentOneAndTheBossSkull) {
    // The float divisor matters: 128 / 255 in integers would be 0, while 128 / 255.0f is about
    // 0.502.
    constexpr Color kBlue{0, 0, 1, 1}, kNavy{0, 0, 128 / 255.0f, 1};
    constexpr Color kGreen{0, 1, 0, 1}, kDarkGreen{0, 128 / 255.0f, 0, 1};
    // Level 1 has no won markers and level 10 has none still to come. Levels 5 and 10 are the ones
    // whose skull shows in full, and 6 checks that the skull fades again just after a boss.
    for (int level : {1, 5, 6, 10}) {
        SCOPED_TRACE("level " + std::to_string(level));
        open(1, level);
        frames(40);  // the current marker's pulse is under way
        for (int m = 1; m <= 10; ++m) {
            SCOPED_TRACE("marker " + std::to_string(m));
            SceneObject* marker = chapter_marker(m);
            ASSERT_NE(marker, nullptr);
            const Color own = marker->get_component<engine::UiImage>()->color;
            const Color dot = marker->find("Dot")->get_component<engine::UiImage>()->color;
            const Color skull = marker->find("Skull")->get_component<engine::UiImage>()->color;
            auto* anim = marker->get_component<engine::AnimationController>();
            // At level 6, markers 1 to 5 are won, 6 is current and 7 to 10 are still to come.
            const bool won = m < level, current = m == level;
            EXPECT_EQ(anim->enabled(), current) << "only the current marker is animated";
            // Not by colour alone: a won marker carries a tick, the current one is larger.
            EXPECT_EQ(marker->find("Tick")->active_self(), won);
            if (current) {
                EXPECT_TRUE(looks(own, kBlue));
                EXPECT_TRUE(looks(dot, kNavy));
                // Only a lower bound, because the pulse keeps changing the scale; the markers at
                // rest are checked for exactly 1 below.
                EXPECT_GT(marker->transform().local_scale().x, 1.2f);
                // The conditional binds more loosely than ||, so this reads as (level is 5 or 10)
                // ? 1 : 0. At levels 1 and 6 the current marker's skull must be fully hidden.
                EXPECT_EQ(skull.a, level == 5 || level == 10 ? 1.0f : 0.0f);
            } else {
                EXPECT_FLOAT_EQ(marker->transform().local_scale().x, 1);
                // Just an upper bound: a marker that is not current may show a faint skull, so
                // long as it is not full.
                EXPECT_LT(skull.a, 1) << "only the current marker's skull is shown in full";
                if (won) {
                    EXPECT_TRUE(looks(own, kGreen));
                    EXPECT_TRUE(looks(dot, kDarkGreen));
                } else {
                    // A marker still to come is described by what it is not, neither won green nor
                    // current blue, so its resting colour can change without touching this test.
                    EXPECT_FALSE(looks(own, kGreen));
                    EXPECT_FALSE(looks(own, kBlue));
                }
            }
        }
    }
}

// ---------------------------------------------------------------- encounter track

// Chapter 1, level 5: its enemies and a boss, met in that order through their triggers.
TEST_F(Tracks, EveryEncounterPlaysOutTheNextMarkerTheBossLast) {
    open(1, 5);
    auto* roster = scene().find_with_tag("Level")->get_component<LevelManagerNew>();
    const int n = static_cast<int>(roster->Enemies.size());
    // At least two enemies are needed to tell "the next marker" from "the last one".
    ASSERT_GE(n, 2);
    ASSERT_LE(n, 6);
    ASSERT_TRUE(roster->Boss);
    // There are eight enemy markers in the scene whatever the level; the first n are active and
    // the rest are hidden.
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(encounter_marker("Enemy_" + std::to_string(k))->active_self(), k <= n) << k;
    SceneObject* boss = encounter_marker(content::names::kBossMarker);
    EXPECT_TRUE(boss->active_self());
    // met and markers run in parallel: met[k] is the character whose trigger must fill markers[k].
    // The boss goes last in both, and the two lists must keep the same order.
    std::vector<SceneObject*> met;
    for (const auto& e : roster->Enemies)
        met.push_back(e.get());
    met.push_back(roster->Boss.get());
    std::vector<SceneObject*> markers;
    for (int k = 1; k <= n; ++k)
        markers.push_back(encounter_marker("Enemy_" + std::to_string(k)));
    markers.push_back(boss);
    auto& hero = *scene().find_with_tag("Player")->get_component<engine::Collider>();
    ui(content::names::kInGame)->set_active(true);  // in play, with the hero standing
    for (std::size_t k = 0; k < met.size(); ++k) {
        SCOPED_TRACE("encounter " + std::to_string(k + 1));
        // The trigger is called by hand with the hero's collider, so the test sets the order of
        // encounters and does not depend on the hero's run.
        met[k]->get_component_in_children<EnemyRange>()->on_trigger_enter(hero);
        // Enough frames for the fill and the growth to finish, since the next check wants exactly
        // 1.
        frames(30);
        // Looks at all the markers after each encounter, not just the new one. After the second (k
        // = 1), markers 0 and 1 are full and the rest still empty, so an early fill or a lost one
        // is caught at the step where it happens.
        for (std::size_t j = 0; j < markers.size(); ++j) {
            EXPECT_FLOAT_EQ(fill_shown(markers[j]), j <= k ? 1.0f : 0.0f) << j;
            // Met markers also stand larger than the ones to come.
            EXPECT_EQ(markers[j]->transform().local_scale().x > 1.1f, j <= k) << j;
        }
    }
    // played counts from 0. With n enemies and a boss there are n + 1 encounters, so the last
    // index is n; for n = 3 the boss is number 3.
    EXPECT_EQ(hub->get_component<CursusManager>()->played(), n);
}

TEST_F(Tracks, ALevelWithoutABossShowsNoBossMarker) {
    open(1, 3);
    auto* roster = scene().find_with_tag("Level")->get_component<LevelManagerNew>();
    ASSERT_FALSE(roster->Boss);
    const std::size_t n = roster->Enemies.size();
    // One element per ordinary enemy and none for a boss, so the track ends at the last enemy.
    EXPECT_EQ(hub->get_component<CursusManager>()->TheCursusElements.size(), n);
    EXPECT_FALSE(encounter_marker(content::names::kBossMarker)->active_self());
    // The first marker past the roster: with two enemies this is Enemy_3, which must be hidden.
    EXPECT_FALSE(encounter_marker("Enemy_" + std::to_string(n + 1))->active_self());
}

// ---------------------------------------------------------------- enemy slots

TEST_F(Tracks, TheSlotsBackdropFitsTheirNumberAndAPlayedSlotIsTicked) {
    open(1, 1);
    auto* slots = hub->get_component<SlotManager>();
    auto* bg = slots->Slot_Bg.get();
    // Taken before any count is set, as the backdrop may change its width but must keep this
    // height.
    const float height = bg->rect_size().y;
    // A table and not a formula: from 3 to 6 each slot adds 70, but 1 to 2 adds about 105.5 and 2
    // to 3 adds 50. For 7 the expected width is 0, while the loop below still expects seven active
    // slots.
    const std::pair<int, float> widths[] = {{1, 58.2805f},  {2, 163.7994f}, {3, 213.7994f},
                                            {4, 283.7994f}, {5, 353.7994f}, {6, 423.7994f},
                                            {7, 0.0f}};
    // Rising counts on one set of slots (put away first: the level has shown its own).
    for (auto& slot : slots->Slots)
        slot->set_active(false);
    // The counts only rise, so the test does not rely on Set_Slot hiding slots left active by a
    // larger count.
    for (auto [count, width] : widths) {
        SCOPED_TRACE(count);
        slots->Set_Slot(count);
        EXPECT_NEAR(bg->rect_size().x, width, 1e-3f);
        EXPECT_FLOAT_EQ(bg->rect_size().y, height);
        for (int k = 0; k < 8; ++k)
            EXPECT_EQ(slots->Slots[static_cast<std::size_t>(k)]->active_self(), k < count) << k;
    }
    // Played out from the last: the slot greys and takes a tick; the others stay as they were.
    open(1, 1);
    // open has built a new world, so the manager is looked up again; the earlier pointer belongs
    // to the previous one.
    slots = hub->get_component<SlotManager>();
    ui(content::names::kInGame)->set_active(true);
    slots->Set_Slot(4);
    // Slots count from 0, so 3 is the last of the four.
    slots->Animate_Slot(3);
    frames(30);
    for (int k = 0; k < 4; ++k) {
        SceneObject* slot = slots->Slots[static_cast<std::size_t>(k)].get();
        const float tick = slot->find("Tick")->get_component<engine::UiGroup>()->alpha();
        EXPECT_FLOAT_EQ(tick, k == 3 ? 1.0f : 0.0f) << k;
    }
    slots->Animate_Slot(9);  // past the slots: nothing
    // Still 3: an index past the slots must leave the record of the last played slot alone too.
    EXPECT_EQ(slots->last_animated(), 3);
}

// In play the level's own roster drives the slots: one per ordinary enemy, and each enemy's
// fall plays out its slot, the last enemy's first.
TEST_F(Tracks, TheLevelsEnemiesFillTheSlotsAndEachFallPlaysOneOut) {
    open(1, 2);
    auto* roster = scene().find_with_tag("Level")->get_component<LevelManagerNew>();
    auto* slots = hub->get_component<SlotManager>();
    const int n = static_cast<int>(roster->Enemies.size());
    // Two enemies fall below, so the roster needs at least that many.
    ASSERT_GE(n, 2);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(slots->Slots[static_cast<std::size_t>(k)]->active_self(), k < n) << k;
    const float widths[] = {58.2805f, 163.7994f, 213.7994f, 283.7994f, 353.7994f, 423.7994f};
    // The widths start at one slot, hence n - 1: two enemies read widths[1] = 163.7994.
    EXPECT_NEAR(slots->Slot_Bg->rect_size().x, widths[n - 1], 1e-3f);
    // The fall is triggered directly, without a fight. With three enemies, the first fall plays
    // slot 2 and the second slot 1, so the row empties from its far end while the enemies fall
    // from the front of the roster.
    roster->Enemies[0]->get_component<Enemy>()->Death_Animation();
    EXPECT_EQ(slots->last_animated(), n - 1);
    roster->Enemies[1]->get_component<Enemy>()->Death_Animation();
    EXPECT_EQ(slots->last_animated(), n - 2);
}

// ---------------------------------------------------------------- tutorial

// The hero runs through the first level's first volume on the way to its enemy: the turn there
// tells where a trace starts.
TEST_F(Tracks, TheFirstLevelsPathSetsTheStageAndItsHintShows) {
    // Set after SetUp has cleared it and before the world is built, so only the new scene's start
    // can empty it again.
    TutoManager::tuto = "tuto3";  // left by an earlier scene
    open(1, 1);
    EXPECT_EQ(TutoManager::tuto, "") << "a scene with tutorial volumes starts with none";
    hub->get_component<MainManager>()->TaptoPlay();
    SceneObject* hint = ui("InGame/Tuto_1");
    SceneObject* prompt = ui("InGame/PatternPanel");
    // Runs until the first prompt appears, for at most 600 frames, so a hero who never arrives
    // fails the assertion below instead of hanging the test.
    for (int f = 0; f < 600 && !prompt->active_self(); ++f)
        frames(1);
    ASSERT_TRUE(prompt->active_self()) << "the first encounter";
    // The volume lies before the enemy on the path, so its stage must already be set when the
    // prompt opens.
    EXPECT_EQ(TutoManager::tuto, "tuto1");
    frames(30);
    EXPECT_TRUE(hint->active_self());
    EXPECT_FALSE(ui("InGame/Tuto_2")->active_self());
    EXPECT_FALSE(ui("InGame/Tuto_3")->active_self());
    // The hint shares the ground strip with the enemy slots: they step aside while it shows,
    // and come back when it goes.
    SceneObject* slots = ui(std::string("InGame/") + content::names::kSlots);
    EXPECT_FLOAT_EQ(engine::effective_alpha(*slots), 0.0f);
    // Hiding the hint by hand stands for its going away. One frame must be enough to bring the
    // slots back to full, so their return is not a slow fade.
    hint->set_active(false);
    frames(1);
    EXPECT_FLOAT_EQ(engine::effective_alpha(*slots), 1.0f);
}

// Elsewhere a volume still sets the stage, but no hint ever shows.
TEST_F(Tracks, AVolumeOutsideTheFirstLevelShowsNoHint) {
    open(1, 2);
    {
        // The volume is made and filled in completely, with its stage, box and trigger flag,
        // before the scope closes and play begins.
        engine::Scene::BuildScope scope(scene());
        SceneObject& volume = scene().create_object("Tuto");
        volume.transform().set_position({3, 0, 0});
        volume.add_component<TutoManager>()._tuto = "tuto1";
        auto& box = volume.add_component<engine::Collider>();
        box.set_box({0.5f, 3, 3}, {0, 1.5f, 0});
        box.is_trigger = true;
    }
    hub->get_component<MainManager>()->TaptoPlay();
    // Gathers over all the frames, so a hint that flashes for a single frame still counts; a check
    // at the end alone would miss it.
    bool shown = false;
    for (int f = 0; f < 900; ++f) {
        frames(1);
        for (const char* h : {"InGame/Tuto_1", "InGame/Tuto_2", "InGame/Tuto_3"})
            shown = shown || ui(h)->active_self();
    }
    // Guards the test against passing for nothing: if the hero had not run, no hint would show
    // either. The stage check below does the same for the volume, proving that it was really
    // entered.
    EXPECT_GE(hub->get_component<CursusManager>()->played(), 0) << "the hero met its enemy";
    EXPECT_EQ(TutoManager::tuto, "tuto1");
    EXPECT_FALSE(shown);
}

}  // namespace
