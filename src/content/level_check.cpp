#include "content/level_check.hpp"

#include <algorithm>

#include "combat/Enemy.hpp"
#include "combat/LevelManagerNew.hpp"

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

}  // namespace content
