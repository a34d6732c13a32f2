// Fighter templates: kept once under content/templates, a level's enemy names its template and
// only what varies; a broken template file is one line and never takes the others down.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "combat/Enemy.hpp"
#include "combat/EnemyRange.hpp"
#include "combat/LevelManagerNew.hpp"
#include "content/fighter_templates.hpp"
#include "content/game_world.hpp"
#include "content/level_check.hpp"
#include "engine/effects.hpp"
#include "engine/ui.hpp"
#include "engine/visual.hpp"
#include "flow/MainManager.hpp"
#include "support/game_fixture.hpp"

namespace fs = std::filesystem;
using engine::SceneObject;

namespace {

// Gives each test a small content directory of its own, with two good templates, and registries
// that start empty. A test first points assets at dir, then either loads all templates at once or
// sets a finder that loads them by name.
class FighterTemplates : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name is part of the path, so tests of this fixture do not write into
        // each other's files.
        dir = fs::path(testing::TempDir()) /
              ("tb-templates-" +
               std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir);
        fs::create_directories(dir / "templates");
        fs::create_directories(dir / "Chapters" / "Chapter 1");
        // Component types have to be known before a template that names them is loaded.
        content::register_game_components(components);
        // A plain fighter, and a bigger one built on it (its file sorts first).
        write("templates/Grunt", R"({
          "tag": "Enemy",
          "components": [
            {"type": "Enemy", "fields": {"walk_backwards_speed": -1.5, "HitFx": "Hit"}},
            {"type": "Visual", "fields": {"kind": "figure", "color": [0.4, 0.1, 0.1, 1]}}],
          "children": [
            {"name": "Hit", "components": [{"type": "ParticleEffect", "fields": {"count": 9}}]},
            {"name": "Range", "position": [-2.2, 0, 0], "components": [
              {"type": "EnemyRange"},
              {"type": "Collider", "fields": {"size": [0.5, 3, 3], "is_trigger": true}}]}]})");
        // Brute states nothing but a size. Its colour, its Enemy component and its Hit and Range
        // children must come from Grunt, and being first in file order it is met before the
        // template it needs.
        write("templates/Brute", R"({"template": "Grunt",
          "components": [{"type": "Visual", "fields": {"size": [1.2, 2.4, 0.6]}}]})");
    }
    void TearDown() override { fs::remove_all(dir); }
    // Takes the asset's path without its extension. The folder must exist already, since opening a
    // file stream creates none; SetUp() makes the two that are used.
    void write(const std::string& asset, const std::string& text) {
        std::ofstream(dir / (asset + ".json")) << text;
    }
    // Returns one line for each problem, so an empty list means every template loaded.
    std::vector<std::string> load_templates() {
        return content::load_fighter_templates(assets, components, templates);
    }
    // Writes the text as Level_1 and builds it with a library made for this call, so one test can
    // build several levels in turn under the same path. When the level is refused it returns null
    // and error says why.
    SceneObject* build_level(const std::string& text, std::string& error) {
        write("Chapters/Chapter 1/Level_1", text);
        engine::TemplateLibrary library(assets, components, templates);
        engine::Template level = library.load("Chapters/Chapter 1/Level_1", error);
        return level ? engine::instantiate(scene, level, nullptr, false) : nullptr;
    }
    // Looks at direct children only, which is enough to notice a child that was added beside the
    // template's own instead of merged into it.
    static int children_named(const SceneObject& o, const std::string& name) {
        int n = 0;
        for (const engine::Transform* c : o.transform().children())
            n += c->object().name() == name;
        return n;
    }

    fs::path dir;
    // Points nowhere useful until the test assigns dir, because the directory is not known before
    // SetUp() runs.
    engine::Assets assets{fs::path()};
    engine::ComponentRegistry components;
    engine::TemplateRegistry templates;
    // Declared last and so destroyed first, while the registries its objects were built from still
    // exist.
    engine::Scene scene;
};

TEST_F(FighterTemplates, ALevelsEnemyIsItsTemplateWithWhatTheLevelChanges) {
    assets = engine::Assets(dir);
    // Comparing with an empty list, rather than asking for empty(), prints the problem lines when
    // the check fails.
    ASSERT_EQ(load_templates(), std::vector<std::string>{});
    std::string error;
    // The level repeats components the templates already have, with a few fields each, and names
    // the boss's Range child again. Both must be merged into what the template gives, field by
    // field and child by child.
    SceneObject* root = build_level(R"({"tag": "Level",
      "components": [{"type": "LevelManagerNew",
                      "fields": {"Enemies": ["Enemy_1"], "Boss": "Boss"}}],
      "children": [
        {"name": "Enemy_1", "template": "Grunt", "position": [12, 0, 0],
         "components": [{"type": "Enemy", "fields": {"EnemyName": "Bandit",
                         "Pattern1": ["14"], "Pattern2": ["036"]}}]},
        {"name": "Boss", "template": "Brute", "position": [25, 0, 0],
         "components": [{"type": "Enemy", "fields": {"EnemyName": "King",
                         "Pattern1": ["0125"], "Pattern2": ["14"], "Pattern3": ["36"]}}],
         "children": [{"name": "Range", "components": [{"type": "EnemyRange",
                       "fields": {"Boss": true, "duel_speed": 0.002, "duel_reward": 0.03}}]}]}]})",
                                    error);
    ASSERT_NE(root, nullptr) << error;
    SceneObject* grunt = root->find("Enemy_1");
    SceneObject* boss = root->find("Boss");
    ASSERT_TRUE(grunt && boss);
    const Enemy* e = grunt->get_component<Enemy>();
    EXPECT_EQ(e->EnemyName, "Bandit");
    // Two pattern groups give 60 here and the boss's three give 90 below: 30 for each group,
    // however many dots a group holds.
    EXPECT_EQ(e->hp, 60) << "health follows the level's groups";
    // The level gives this same component other fields but not this one, so the template's value
    // has to survive.
    EXPECT_FLOAT_EQ(e->walk_backwards_speed, -1.5f);
    EXPECT_EQ(e->HitFx.get(), grunt->find("Hit")->get_component<engine::ParticleEffect>())
        << "the template's references name its own objects";
    EXPECT_NEAR(grunt->transform().position().x, 12, 1e-5);
    EXPECT_EQ(grunt->tag(), "Enemy");
    // The boss: the big look over the plain one, and its trigger changed, not doubled.
    const auto* look = boss->get_component<engine::Visual>();
    // Three layers meet in the boss: the height comes from Brute, the colour from Grunt, and the
    // level mentions neither.
    EXPECT_FLOAT_EQ(look->size.y, 2.4f);
    EXPECT_FLOAT_EQ(look->color.r, 0.4f);
    EXPECT_EQ(children_named(*boss, "Range"), 1);
    const auto* range = boss->find("Range")->get_component<EnemyRange>();
    EXPECT_TRUE(range->Boss);
    EXPECT_FLOAT_EQ(range->duel_speed, 0.002f);
    EXPECT_FLOAT_EQ(range->duel_reward, 0.03f);
    // Set by Grunt alone. The level's Range lists just an EnemyRange, so this shows that
    // components it leaves out are kept.
    EXPECT_TRUE(boss->find("Range")->get_component<engine::Collider>()->is_trigger);
    EXPECT_EQ(boss->get_component<Enemy>()->hp, 90);
    // The level's checks read the objects as built.
    const std::vector<std::string> problems = content::check_level(*root, "Level_1.json");
    ASSERT_FALSE(problems.empty()) << "the test boss has no controller to kick with";
    for (const std::string& line : problems)
        EXPECT_EQ(line.rfind("Level_1.json: Level_1/", 0), 0u) << line;
}

TEST_F(FighterTemplates, ABrokenTemplateIsOneLineAndTheOthersStillLoad) {
    assets = engine::Assets(dir);
    // The text of Bad.json and how its problem line must begin. A template naming itself gets the
    // same answer as an unknown name, since it is not registered while it is still loading. The
    // cut-off text is 8 characters long, so its error stands at column 9, just past the end.
    struct Case {
        const char* text;
        const char* says;
    } cases[] = {
        {R"({"components": [{"type": "Enemy", "fields": {"walk_backwards_speed": "fast"}}]})",
         "content/templates/Bad.json: Bad Enemy.walk_backwards_speed = \"fast\": expected a "
         "number"},
        {R"({"children": [{"name": "Range", "components": [{"type": "EnemyRange",
             "fields": {"duel_reward": 2}}]}]})",
         "content/templates/Bad.json: Bad/Range EnemyRange.duel_reward = 2: expected a gain per "
         "swipe from 0 to 0.5"},
        {R"({"template": "Nope"})",
         "content/templates/Bad.json: Bad.template = \"Nope\": no template of that name"},
        {R"({"template": "Bad"})",
         "content/templates/Bad.json: Bad.template = \"Bad\": no template of that name"},
        {"{\"tag\": ", "content/templates/Bad.json: line 1, column 9: not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new registry for every case makes Grunt and Brute load again next to the new Bad.json,
        // so their presence below is not left over from an earlier case.
        templates = engine::TemplateRegistry();
        write("templates/Bad", c.text);
        const std::vector<std::string> problems = load_templates();
        ASSERT_EQ(problems.size(), 1u);
        // rfind with position 0 is a starts-with test: the wording after the expected part is
        // free, but the next check holds it to a single line.
        EXPECT_EQ(problems[0].rfind(c.says, 0), 0u) << problems[0];
        EXPECT_EQ(problems[0].find('\n'), std::string::npos);
        EXPECT_TRUE(templates.has("Grunt") && templates.has("Brute"));
        EXPECT_FALSE(templates.has("Bad"));
        // A level naming it says so, and builds nothing.
        std::string error;
        // The level's error names the place that uses the template, not what is wrong inside the
        // template's own file.
        EXPECT_EQ(build_level(R"({"children": [{"name": "E", "template": "Bad"}]})", error),
                  nullptr);
        EXPECT_EQ(error,
                  "content/Chapters/Chapter 1/Level_1.json: Level_1/E.template = \"Bad\": no "
                  "template of that name");
    }
    // Two templates built on each other: neither can be made, and both say why.
    fs::remove(dir / "templates" / "Bad.json");
    templates = engine::TemplateRegistry();
    write("templates/Ping", R"({"template": "Pong"})");
    write("templates/Pong", R"({"template": "Ping"})");
    EXPECT_EQ(load_templates().size(), 2u);
    EXPECT_TRUE(templates.has("Grunt"));
}

// One file by name, through a registry that asks for the others: a template built on
// another loads that one first; one built on itself or in a loop ends with its error; a name
// with no file is no template and no error.
TEST_F(FighterTemplates, OneFileByNameLoadsWhatItBuildsOn) {
    assets = engine::Assets(dir);
    write("templates/Ping", R"({"template": "Pong"})");
    write("templates/Pong", R"({"template": "Ping"})");
    write("templates/Cut", "{\"tag\": ");
    std::vector<std::string> said;
    // The registry calls this for a name it does not have and passes itself along, so that loading
    // a template can ask for its base through the same finder. The lambda holds said by reference,
    // so no name may be looked up once the test body has ended.
    templates.set_finder([&](engine::TemplateRegistry& t, const std::string& name) {
        std::string error;
        // Failing with an empty error means there is no such file, which is no problem; failing
        // with a text means a file that could not be used. Only the second is recorded.
        if (!content::load_fighter_template(assets, components, t, name, error) && !error.empty())
            said.push_back(error);
    });
    ASSERT_TRUE(templates.has("Brute"));
    EXPECT_TRUE(said.empty());
    // Only Brute was asked for. Grunt is here because Brute builds on it.
    EXPECT_EQ(templates.names(), (std::vector<std::string>{"Brute", "Grunt"}));
    std::string error;
    SceneObject* root = build_level(R"({"children": [{"name": "E", "template": "Brute"}]})", error);
    ASSERT_NE(root, nullptr) << error;
    EXPECT_NE(root->find("E/Range"), nullptr);

    // Ping asks for Pong, and Pong asks for Ping, which is still loading and so counts as unknown.
    // Pong therefore fails first and Ping after it, which is the order of the lines below.
    EXPECT_FALSE(templates.has("Ping"));
    EXPECT_EQ(said, (std::vector<std::string>{
                        "content/templates/Pong.json: Pong.template = \"Ping\": no template of "
                        "that name",
                        "content/templates/Ping.json: Ping.template = \"Pong\": no template of "
                        "that name"}));
    said.clear();
    // As a path, the second name would lead to Grunt's existing file, yet it must not be taken for
    // a template. Of these names only Cut has a file that gets read and fails, hence the single
    // line.
    for (const char* name : {"Nobody", "../templates/Grunt", "", "Cut"})
        EXPECT_FALSE(templates.has(name)) << name;
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("content/templates/Cut.json: line 1", 0), 0u) << said[0];
}

// The game's own content: each chapter's enemies look their own, and each boss asks more than
// the one before it: a faster rub to win its duel, more health, more dots to trace.
class GameFighters : public support::GameFixture {};

TEST_F(GameFighters, ChaptersLookApartAndEveryBossIsHarderThanTheLast) {
    build_world();
    engine::TemplateLibrary& library = world_->library();
    // Reports a level that fails to load with EXPECT, because gtest's ASSERT macros return without
    // a value and cannot be used in a function that returns one. Callers check the null result
    // themselves.
    auto build = [&](int chapter, int level) -> SceneObject* {
        std::string error;
        const std::string path =
            "Chapters/Chapter " + std::to_string(chapter) + "/Level_" + std::to_string(level);
        engine::Template t = library.load(path, error);
        EXPECT_TRUE(t) << error;
        return t ? engine::instantiate(scene(), t, nullptr, false) : nullptr;
    };
    // The colours seen so far. Each chapter's first enemy is compared with all the earlier ones
    // and must differ in at least one channel.
    std::vector<engine::Color> looks;
    for (int chapter = 1; chapter <= 3; ++chapter) {
        SceneObject* level = build(chapter, 1);
        ASSERT_NE(level, nullptr);
        const auto* roster = level->get_component<LevelManagerNew>();
        ASSERT_FALSE(roster->Enemies.empty());
        const engine::Color c = roster->Enemies[0]->get_component<engine::Visual>()->color;
        for (const engine::Color& other : looks)
            EXPECT_FALSE(c.r == other.r && c.g == other.g && c.b == other.b)
                << "chapter " << chapter;
        looks.push_back(c);
    }
    // The boss before the current one; zeros let the first boss pass. The loops visit the bosses
    // in playing order, 1:5, 1:10, 2:5 and so on, which the comparisons depend on.
    float last_rub = 0;
    int last_hp = 0;
    std::size_t last_dots = 0;
    for (int chapter = 1; chapter <= 3; ++chapter)
        for (int level : {5, 10}) {
            SCOPED_TRACE(std::to_string(chapter) + ":" + std::to_string(level));
            SceneObject* root = build(chapter, level);
            ASSERT_NE(root, nullptr);
            const auto* roster = root->get_component<LevelManagerNew>();
            ASSERT_TRUE(roster->Boss);
            const auto* boss = roster->Boss->get_component<Enemy>();
            const auto* range = roster->Boss->find("Range")->get_component<EnemyRange>();
            // The reward is the divisor below, so a zero must stop the test here.
            ASSERT_GT(range->duel_reward, 0);
            // The direction changes a second that hold the bar still.
            const float rub = 60 * range->duel_speed / range->duel_reward;
            // Every character of a code is one dot, so "0125" counts as 4. All groups are added
            // up.
            std::size_t dots = 0;
            for (const auto* group : boss->groups())
                for (const std::string& code : *group)
                    dots += code.size();
            EXPECT_GT(rub, last_rub);
            // Health may stay level from one boss to the next, while the rub and the dots must
            // strictly grow.
            EXPECT_GE(boss->hp, last_hp);
            EXPECT_GT(dots, last_dots);
            last_rub = rub, last_hp = boss->hp, last_dots = dots;
        }
    // After the loops this holds the value of the final boss, 3:10, the highest of them all since
    // each had to exceed the last.
    EXPECT_LT(last_rub, 6.0f) << "an ordinary player's rub still wins the last duel";
}

// Each fighter's file is read when a level first names it, not at start: practice, which
// names none, reads none; the menu's level reads its own, and a broken file that nothing has
// named yet is said once, when first named.
TEST_F(GameFighters, TemplatesAreReadWhenALevelFirstNamesThem) {
    // Works on a copy, so the broken file can be added without touching the real content. The path
    // has to be set before build_world().
    content_dir_ = dir_ / "content";
    fs::copy(TRACEBLADE_TEST_CONTENT, content_dir_, fs::copy_options::recursive);
    std::ofstream(content_dir_ / "templates" / "Broken.json") << "{\"tag\": ";
    // Counts afresh from the log at each call, matching only lines that begin with this text.
    auto told = [&] {
        return std::count_if(log_.lines.begin(), log_.lines.end(), [](const std::string& l) {
            return l.rfind("content/templates/Broken.json: line 1, column 9: not valid JSON", 0) ==
                   0;
        });
    };
    content::SceneSettings practice;
    practice.practice_codes = {"0148", "2478"};
    build_world(practice);
    frames(2);
    EXPECT_TRUE(world_->templates().names().empty());

    // Builds again without practice settings, so the menu's level is loaded and its enemies name
    // their template.
    build_world();
    frames(1);
    SceneObject* level = scene().find_with_tag("Level");
    ASSERT_NE(level, nullptr);
    const auto* roster = level->get_component<LevelManagerNew>();
    ASSERT_TRUE(roster && !roster->Enemies.empty());
    EXPECT_GT(roster->Enemies[0]->get_component<Enemy>()->hp, 0);
    // An exact list: a template read without being named would show up here, even if it loaded
    // well.
    EXPECT_EQ(world_->templates().names(), std::vector<std::string>{"Enemy_Chapter1"});
    EXPECT_EQ(told(), 0);
    // Asked twice on purpose: the failure must be remembered, so the second request adds no line.
    EXPECT_FALSE(world_->templates().has("Broken"));
    EXPECT_FALSE(world_->templates().has("Broken"));
    EXPECT_EQ(told(), 1);
    EXPECT_FALSE(world_->templates().has("Nobody"));
    EXPECT_EQ(told(), 1);
}

// A win stores the next level and the reload builds it: past each boss, into the next
// chapter with its own fighters, and from the last level back to the first.
TEST_F(GameFighters, AWinLeadsToThePlayableNextLevel) {
    struct Case {
        int chapter, level, next_chapter, next_level;
    } cases[] = {{1, 5, 1, 6}, {1, 10, 2, 1}, {2, 5, 2, 6}, {2, 10, 3, 1}, {3, 10, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.chapter) + ":" + std::to_string(c.level));
        store_before_build("Chapter", c.chapter);
        store_before_build("Level", c.level);
        build_world();
        frames(1);
        auto* flow = scene().find_component<MainManager>();
        ASSERT_NE(flow, nullptr);
        // Win() must come before Retry(), as the reload builds whatever level is stored by then.
        // The level is looked up again after the frames, not kept from before.
        flow->Win();
        flow->Retry();
        frames(2);
        SceneObject* level = scene().find_with_tag("Level");
        ASSERT_NE(level, nullptr);
        EXPECT_EQ(level->name(), "Level_" + std::to_string(c.next_level));
        const auto* roster = level->get_component<LevelManagerNew>();
        ASSERT_TRUE(roster && !roster->Enemies.empty());
        EXPECT_GT(roster->Enemies[0]->get_component<Enemy>()->hp, 0);
        // Its fighters are the chapter's: the template of that chapter built them.
        const engine::Template t =
            world_->templates().get("Enemy_Chapter" + std::to_string(c.next_chapter));
        ASSERT_TRUE(t);
        // A bare copy of the chapter's template, built just to read its colour. As the chapters'
        // enemies differ in colour, a match tells which chapter the fighter belongs to.
        SceneObject* probe = engine::instantiate(scene(), t, nullptr, false);
        const engine::Color want = probe->get_component<engine::Visual>()->color;
        const engine::Color got = roster->Enemies[0]->get_component<engine::Visual>()->color;
        EXPECT_TRUE(want.r == got.r && want.g == got.g && want.b == got.b);
        // The label counts on across chapters of ten levels: chapter 2, level 1 shows (2 - 1) * 10
        // + 1 = 11, and wrapping round to the start shows 1 again.
        EXPECT_EQ(scene()
                      .find("Main Camera/Canvas/InGame/LevelLabel")
                      ->get_component<engine::UiText>()
                      ->text,
                  "LEVEL " + std::to_string((c.next_chapter - 1) * 10 + c.next_level));
    }
}

}  // namespace
