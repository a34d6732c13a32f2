#include "content/level_check.hpp"

#include <algorithm>
#include <map>
#include <regex>
#include <set>

#include "combat/Enemy.hpp"
#include "combat/EnemyRange.hpp"
#include "combat/LevelManagerNew.hpp"
#include "tracing/PatterDrawerNew.hpp"

namespace content {

namespace {

void enemies_under(const engine::SceneObject& o, std::vector<const Enemy*>& out) {
    if (const Enemy* e = o.get_component<Enemy>()) out.push_back(e);
    for (const engine::Transform* c : o.transform().children())
        enemies_under(c->object(), out);
}

const engine::StateDef* find_state(const engine::ControllerDef& def, const std::string& name) {
    for (const engine::LayerDef& layer : def.layers)
        for (const engine::StateDef& state : layer.states)
            if (state.name == name) return &state;
    return nullptr;
}

int calls(const engine::StateDef& state, const char* operation) {
    int n = 0;
    for (const engine::ClipEventDef& e : state.events)
        if (e.operation == operation) ++n;
    return n;
}

bool has_parameter(const engine::ControllerDef& def, const char* name, engine::ParameterType type) {
    const int i = def.find_parameter(name);
    return i >= 0 && def.parameters[static_cast<std::size_t>(i)].type == type;
}

// What the duel and the boss fight ask of a boss: the laugh, the walk, strikes that land, the
// kick that ends a lost duel, and the fall to the rapid finisher.
void check_boss(const engine::SceneObject& boss, const std::string& where,
                std::vector<std::string>& problems) {
    const EnemyRange* range = nullptr;
    for (const engine::Transform* c : boss.transform().children())
        if (const auto* r = c->object().get_component<EnemyRange>()) range = r;
    if (!range || !range->Boss)
        problems.push_back(where + ": no child EnemyRange with Boss true: the duel never opens");
    const auto* anim = boss.get_component<engine::AnimationController>();
    const engine::ControllerDef* def = anim ? anim->definition().get() : nullptr;
    if (!def) {
        problems.push_back(where + ": no animation controller");
        return;
    }
    auto need = [&](const std::string& what) { problems.push_back(where + ": " + what); };
    using T = engine::ParameterType;
    if (!has_parameter(*def, "attack", T::Trigger)) need("controller has no trigger \"attack\"");
    if (!has_parameter(*def, "laugh", T::Trigger)) need("controller has no trigger \"laugh\"");
    if (!has_parameter(*def, "Speed", T::Float)) need("controller has no float \"Speed\"");
    const engine::StateDef* kick = find_state(*def, "qvd_Attack_Right_Low_Kick_B_Root");
    if (!kick || calls(*kick, "Anim_Boss_Kick_Death") != 1)
        need(
            "state \"qvd_Attack_Right_Low_Kick_B_Root\" must call Anim_Boss_Kick_Death once: "
            "a lost duel would never end");
    bool strikes = false;
    for (const engine::LayerDef& layer : def->layers)
        for (const engine::StateDef& state : layer.states)
            strikes = strikes || calls(state, "Anim_Attack") + calls(state, "Anim_Attack2") > 0;
    if (!strikes) need("no state calls Anim_Attack or Anim_Attack2: the boss never hits");
    for (const char* hurt : {"Damage_Front_Small_ver_A", "Damage_Front_Small_ver_B",
                             "Damage_Front_Small_ver_C", "Damage_Rapid_Combo_ALL_Root"})
        if (!find_state(*def, hurt)) need(std::string("no state \"") + hurt + "\"");
}

}  // namespace

std::vector<std::string> check_level(const engine::SceneObject& root, const std::string& shown) {
    std::vector<std::string> problems;
    auto report = [&](const std::string& where, const std::string& what) {
        problems.push_back(shown + ": " + where + ": " + what);
    };
    const auto* roster = root.get_component<LevelManagerNew>();
    if (root.tag() != "Level") report(root.name(), "the root must be tagged \"Level\"");
    if (!roster) {
        report(root.name(), "no LevelManagerNew on the root: the level can never be won");
        return problems;
    }
    std::vector<const Enemy*> all;
    enemies_under(root, all);
    std::vector<const Enemy*> listed;
    auto list = [&](const engine::Ref<engine::SceneObject>& o, const std::string& where) {
        const Enemy* e = o ? o->get_component<Enemy>() : nullptr;
        if (!e) {
            report(root.name() + " LevelManagerNew." + where, "names no object with an Enemy");
            return;
        }
        if (std::find(listed.begin(), listed.end(), e) != listed.end())
            report(root.name() + " LevelManagerNew." + where,
                   "lists " + e->object().name() + " twice: its kill counts once");
        listed.push_back(e);
    };
    for (std::size_t i = 0; i < roster->Enemies.size(); ++i)
        list(roster->Enemies[i], "Enemies[" + std::to_string(i) + "]");
    if (roster->Boss) list(roster->Boss, "Boss");
    if (roster->enemy_count() == 0) report(root.name() + " LevelManagerNew", "lists no enemy");
    if (roster->Enemies.size() > static_cast<std::size_t>(kTrackSlots))
        report(root.name() + " LevelManagerNew.Enemies",
               std::to_string(roster->Enemies.size()) + " enemies: the enemy slots and the " +
                   "encounter track hold " + std::to_string(kTrackSlots));
    if (roster->Boss) {
        std::vector<std::string> boss_problems;
        check_boss(*roster->Boss, roster->Boss->path(), boss_problems);
        for (const std::string& line : boss_problems)
            problems.push_back(shown + ": " + line);
    }
    for (const Enemy* e : all) {
        const std::string where = e->object().path() + " Enemy";
        if (std::find(listed.begin(), listed.end(), e) == listed.end())
            report(where, "not in the roster: its kill would count towards nothing listed");
        // Groups run from Pattern1 without a gap, and at least one holds codes.
        const auto groups = e->groups();
        bool ended = false, any = false;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (groups[g]->empty()) {
                ended = true;
                continue;
            }
            any = true;
            if (ended)
                report(where + ".Pattern" + std::to_string(g + 1),
                       "follows an empty group: the turns stop at the gap");
        }
        if (!any) report(where, "no pattern group: it has no health and no turn");
    }
    return problems;
}

std::vector<std::string> check_level_numbers(const std::vector<std::string>& files) {
    constexpr int kChapters = 3, kLevels = 10;
    std::vector<std::string> problems;
    // As the game builds the path: plain decimal, no leading zero.
    static const std::regex named(
        R"(Chapters/Chapter ([1-9][0-9]{0,2})/Level_([1-9][0-9]{0,2})\.json)");
    std::map<int, std::set<int>> chapters;
    for (const std::string& file : files) {
        const std::string shown = "content/" + file;
        std::smatch m;
        if (!std::regex_match(file, m, named)) {
            problems.push_back(
                shown + ": not named Chapters/Chapter C/Level_L.json: the game never loads it");
            continue;
        }
        const int chapter = std::stoi(m[1].str()), level = std::stoi(m[2].str());
        if (chapter > kChapters) {
            problems.push_back(shown + ": chapter " + std::to_string(chapter) +
                               " is outside 1 to " + std::to_string(kChapters) +
                               ": no win leads there");
            continue;
        }
        if (level > kLevels) {
            problems.push_back(shown + ": level " + std::to_string(level) + " is outside 1 to " +
                               std::to_string(kLevels) +
                               ": the chapter track has ten markers and no win leads there");
            continue;
        }
        chapters[chapter].insert(level);
    }
    for (const auto& [chapter, levels] : chapters)
        for (int level = 1; level <= kLevels; ++level)
            if (!levels.count(level))
                problems.push_back(
                    "content/Chapters/Chapter " + std::to_string(chapter) + "/Level_" +
                    std::to_string(level) + ".json: missing: " +
                    (level > 1 ? "a win of level " + std::to_string(level - 1) + " leads here"
                               : std::string("the chapter starts here")));
    return problems;
}

std::vector<std::string> check_hero_controller(const engine::ControllerDef& hero,
                                               const std::string& shown) {
    std::vector<std::string> problems;
    auto find = [&](const std::string& name) { return find_state(hero, name); };
    auto expect = [&](const std::string& name, int damage, int kills) {
        const engine::StateDef* state = find(name);
        if (!state) {
            problems.push_back(shown + ": no state \"" + name +
                               "\", which the attack rotation plays");
            return;
        }
        const int d = calls(*state, "Enable_KatanaDamage"), k = calls(*state, "Enable_Katana");
        if (d != damage || k != kills)
            problems.push_back(shown + ": state \"" + name + "\" calls Enable_KatanaDamage " +
                               std::to_string(d) + " and Enable_Katana " + std::to_string(k) +
                               " times: expected " + std::to_string(damage) + " and " +
                               std::to_string(kills));
    };
    for (const std::string& name : tracing::ordinary_attacks())
        expect(name, tracing::combo_hits(false, 0), 0);
    for (const std::string& name : tracing::finishing_attacks())
        expect(name, 0, 1);
    // Each boss combo holds the cuts the damage estimate counts for it; the boss is always
    // finished by the rapid combo.
    for (std::size_t i = 0; i < tracing::boss_attacks().size(); ++i)
        expect(tracing::boss_attacks()[i], tracing::combo_hits(true, static_cast<int>(i)), 0);
    expect(tracing::boss_finishing_attack(), 0, 1);
    // The boss fight's own states and switches.
    for (const char* state : {"Idle_Change_Katana_ver_A_To_Fighter", "GettingBigger",
                              "qvd_Rage_Mode_End", "Damage_Die_Root"})
        if (!find(state))
            problems.push_back(shown + ": no state \"" + state + "\", which the boss fight plays");
    for (const char* flag : {"GettingBigger", "Rage"})
        if (!has_parameter(hero, flag, engine::ParameterType::Bool))
            problems.push_back(shown + ": no bool \"" + flag + "\", which the boss fight sets");
    return problems;
}

}  // namespace content
