#include "content/level_check.hpp"

#include <algorithm>

#include "combat/Enemy.hpp"
#include "combat/LevelManagerNew.hpp"
#include "tracing/PatterDrawerNew.hpp"

namespace content {

namespace {

void enemies_under(const engine::SceneObject& o, std::vector<const Enemy*>& out) {
    if (const Enemy* e = o.get_component<Enemy>()) out.push_back(e);
    for (const engine::Transform* c : o.transform().children())
        enemies_under(c->object(), out);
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

std::vector<std::string> check_hero_controller(const engine::ControllerDef& hero,
                                               const std::string& shown) {
    std::vector<std::string> problems;
    auto find = [&](const std::string& name) -> const engine::StateDef* {
        for (const engine::LayerDef& layer : hero.layers)
            for (const engine::StateDef& state : layer.states)
                if (state.name == name) return &state;
        return nullptr;
    };
    auto calls = [](const engine::StateDef& state, const char* operation) {
        int n = 0;
        for (const engine::ClipEventDef& e : state.events)
            if (e.operation == operation) ++n;
        return n;
    };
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
    return problems;
}

}  // namespace content
