// Level files: the game's components named in data with their fields, copied into the game
// world, and every bad field reported in one line naming the file, the object and the field.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "combat/Enemy.hpp"
#include "combat/EnemyRange.hpp"
#include "combat/LevelManagerNew.hpp"
#include "content/names.hpp"
#include "engine/animation.hpp"
#include "engine/physics.hpp"
#include "engine/templates.hpp"
#include "engine/visual.hpp"
#include "support/game_fixture.hpp"

namespace fs = std::filesystem;
using engine::SceneObject;

namespace {

const fs::path kLevels = fs::path(TRACEBLADE_TEST_DATA) / "levels";
const char* const kLevel = "Chapters/Chapter 1/Level_1";

// Each test starts with a world built in SetUp. load relies on it, because the component registry
// and the templates it hands to the library belong to world_. The Assets and the library
// themselves are new on every call, so each call can name another directory.
class LevelFiles : public support::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        build_world();
    }
    engine::Template load(const fs::path& dir, std::string& error) {
        engine::Assets assets(dir);
        engine::TemplateLibrary lib(assets, world_->level_components(), world_->templates());
        return lib.load(kLevel, error);
    }
    // Gives the level's text unchanged for a test to edit. If the file cannot be opened the result
    // is empty, and the first search in it then fails the test.
    std::string original() const {
        std::ifstream in(kLevels / (std::string(kLevel) + ".json"));
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(LevelFiles, ALevelFileBuildsItsRosterEnemiesAndTriggers) {
    std::string error;
    engine::Template level = load(kLevels, error);
    ASSERT_TRUE(level) << error;
    SceneObject* root = engine::instantiate(scene(), level, nullptr, false);
    ASSERT_NE(root, nullptr);
    frames(1);
    EXPECT_EQ(root->tag(), "Level");
    auto* roster = root->get_component<LevelManagerNew>();
    ASSERT_NE(roster, nullptr);
    // This has to stop the test when it fails, since entries 0 and 1 are indexed below without
    // another check.
    ASSERT_EQ(roster->Enemies.size(), 2u);
    EXPECT_EQ(roster->enemy_count(), 2);
    auto* first = roster->Enemies[0]->get_component<Enemy>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->EnemyName, "Bandit");
    EXPECT_EQ(first->hp, 60);  // two groups
    EXPECT_FLOAT_EQ(first->walk_backwards_speed, -1.5f);
    EXPECT_EQ(first->GetCurrentPattern(), std::vector<std::string>{"0148"});
    // Current_Pattern picks which group is returned: before this line the single string "0148", at
    // 1 the two strings "012" and "345".
    first->Current_Pattern = 1;
    EXPECT_EQ(first->GetCurrentPattern(), (std::vector<std::string>{"012", "345"}));
    // Comparing pointers shows that the reference written in the data was resolved to the
    // component on this enemy's own "Hit" child, not to some other effect.
    EXPECT_EQ(first->HitFx.get(),
              roster->Enemies[0]->find("Hit")->get_component<engine::ParticleEffect>());
    EXPECT_EQ(first->HitFx->count, 16);
    EXPECT_EQ(roster->Enemies[1]->get_component<Enemy>()->hp, 30);
    SceneObject* range = roster->Enemies[0]->find("Range");
    ASSERT_NE(range, nullptr);
    EXPECT_NE(range->get_component<EnemyRange>(), nullptr);
    EXPECT_TRUE(range->get_component<engine::Collider>()->is_trigger);
    EXPECT_EQ(roster->Enemies[0]->get_component<engine::Visual>()->facing, -1);
    // A controller named by its content file.
    auto* anim = roster->Enemies[0]->get_component<engine::AnimationController>();
    ASSERT_NE(anim, nullptr);
    EXPECT_TRUE(anim->has_state("pulse"));
}

TEST_F(LevelFiles, BadFieldsAreOneLineNamingTheFileObjectAndField) {
    struct Case {
        const char* from;
        const char* to;
        const char* says;
    };
    // The expected text follows the place of the fault. "3459" is the second entry of Pattern2, so
    // it is reported as Pattern2[1], counted from zero, while four entries in Pattern1 are a fault
    // of the whole list and carry no index. 1e400 is beyond the largest double, about 1.8e308, so
    // parsing itself fails and the message has no object or field to name.
    const Case cases[] = {
        {R"("Pattern2": ["012", "345"])", R"("Pattern2": ["012", "3459"])",
         "Level_1/Enemy_1 Enemy.Pattern2[1] = \"3459\": "},
        {R"("Pattern1": ["3456"])", R"("Pattern1": ["34", "45", "56", "78"])",
         "Level_1/Enemy_2 Enemy.Pattern1 = [\"34\",\"45\",\"56\",\"78\"]: expected one to three"},
        {R"("EnemyName": "Brute")", R"("EnemyName": "Brute", "Armour": 3)",
         "Level_1/Enemy_2 Enemy.Armour: no such field"},
        {R"("kind": "figure")", R"("kind": "blob")",
         "Level_1/Enemy_1 Visual.kind = \"blob\": expected one of \"none\""},
        {R"("walk_backwards_speed": -1.5)", R"("walk_backwards_speed": 1e400)",
         "not valid JSON: number overflow"},
        {R"({"type": "EnemyRange"})", R"({"type": "EnemyRanger"})",
         "= \"EnemyRanger\": no such component type"},
        // A field of the game's own whose name begins with '_' is a field, not a note.
        {R"({"type": "EnemyRange"})",
         R"({"type": "EnemyRange"}, {"type": "TutoManager", "fields": {"_tuto": "tuto4"}})",
         "Level_1/Enemy_1/Range TutoManager._tuto = \"tuto4\": expected \"tuto1\", \"tuto2\" or "
         "\"tuto3\""},
        {R"({"type": "EnemyRange"})", R"({"type": "EnemyRange", "fields": {"duel_speed": 0.5}})",
         "Level_1/Enemy_1/Range EnemyRange.duel_speed = 0.5: expected a drain per frame from 0 "
         "to 0.015"},
    };
    const std::string text = original();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        // Only the first match is edited, which is why the "figure" case is expected at Enemy_1.
        // If the data no longer held the string, replace would throw on npos, so the case stops
        // here instead.
        const std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos);
        // Every case edits its own copy, so one fault never carries over into the next.
        std::string broken = text;
        broken.replace(at, std::string(c.from).size(), c.to);
        // The directory's name matters: the messages checked below begin with "content/".
        const fs::path dir = dir_ / "content";
        fs::create_directories(dir / "Chapters" / "Chapter 1");
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before load reads the file. Opening it also truncates what the previous case wrote.
        std::ofstream(dir / (std::string(kLevel) + ".json")) << broken;
        std::string error;
        EXPECT_FALSE(load(dir, error));
        // Searching backwards from position 0 can match only at the very start, so this tests the
        // prefix.
        EXPECT_EQ(error.rfind("content/Chapters/Chapter 1/Level_1.json: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

// A level holds its enemies and its roster, never the hub's managers: a flow manager in a
// level would load the level inside the level without end (and the stored progress would
// bring it back at every start). The game refuses the file in one line naming the file, the
// object and the component, and opens on its menu with the level's notice.
TEST_F(LevelFiles, ALevelHoldsOnlyWhatALevelMayHold) {
    struct Case {
        const char* from;
        const char* to;
        const char* says;
    };
    // The closing quote in "Enemy" keeps the search from matching "EnemyRange". The first case
    // puts its component ahead of those already in the first list found, the root's, so its
    // trailing comma needs that list to be non-empty.
    const Case cases[] = {
        {R"("components": [)", R"("components": [{"type": "MainManager"},)",
         "content/Chapters/Chapter 1/Level_1.json: Level_1 MainManager: not a component a level "
         "may hold"},
        {R"("type": "Enemy")", R"("type": "PatternsSpawner")",
         "content/Chapters/Chapter 1/Level_1.json: Level_1/Enemy_1 PatternsSpawner: not a "
         "component a level may hold"},
        {R"("type": "TutoManager")", R"("type": "PatterDrawerNew")",
         "Level_1/Tuto_1 PatterDrawerNew: not a component a level may hold"},
    };
    std::ifstream in(fs::path(TRACEBLADE_TEST_CONTENT) / (std::string(kLevel) + ".json"));
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        const fs::path dir = dir_ / "content";
        // A recursive copy without an overwrite option fails on files that already exist, so the
        // last case's tree has to go first.
        fs::remove_all(dir);
        fs::copy(TRACEBLADE_TEST_CONTENT, dir, fs::copy_options::recursive);
        std::string broken = text;
        const std::size_t at = broken.find(c.from);
        ASSERT_NE(at, std::string::npos);
        broken.replace(at, std::string(c.from).size(), c.to);
        std::ofstream(dir / (std::string(kLevel) + ".json")) << broken;
        // The lines are counted below, so those of earlier cases must not remain.
        log_.lines.clear();
        // Destroys the old world before the new one is constructed; assigning alone would have
        // both alive for a while.
        world_.reset();
        world_ = std::make_unique<content::GameWorld>();
        content::WorldSettings w;
        w.content_dir = dir;
        w.data_dir = dir_ / "data";
        w.progress = content::WorldSettings::Progress{1, 1};
        ASSERT_FALSE(world_->init(w));
        frames(3);
        int refused = 0;
        // Each matching line adds one, so a refusal repeated on a later frame would fail the test
        // just as a missing one would.
        for (const std::string& line : log_.lines)
            refused += line.find(c.says) != std::string::npos;
        EXPECT_EQ(refused, 1) << (log_.lines.empty() ? "" : log_.lines.back());
        const SceneObject* notice = scene().find(content::names::canvas_path(
            std::string(content::names::kMainMenu) + "/" + content::names::kLevelError));
        ASSERT_NE(notice, nullptr);
        // Finding the notice is not enough, as an object can exist while it or a parent is
        // inactive.
        EXPECT_TRUE(notice->active_in_hierarchy());
        // A level's root carries this tag, as the first test checks, so none found means that no
        // part of the refused level's root was left in the scene.
        EXPECT_EQ(scene().find_all_with_tag("Level").size(), 0u);
        EXPECT_LE(world_->analytics().recent().size(), 2u);
    }
}

}  // namespace
