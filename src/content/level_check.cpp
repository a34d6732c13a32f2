/*
 * Walks a built level, a list of level file names or an animation controller and gathers one line
 * of text per problem, leaving the checked data untouched. The four public functions are
 * independent of one another, keep no state between calls and return an empty list when nothing is
 * wrong. check_level first settles whether the root has a roster, since the later steps read it,
 * then passes the roster's enemies in meeting order to the placement check and the enemies under
 * the root to the controller check. The helpers below report without the file's name, and
 * check_level puts it in front of their lines at the end. Both controller checks look states up by
 * name and count the clip events or behaviours those states carry.
 */
#include "content/level_check.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>

#include "combat/Enemy.hpp"
#include "combat/EnemyRange.hpp"
#include "combat/LevelManagerNew.hpp"
#include "content/look.hpp"
#include "engine/json_reader.hpp"
#include "engine/physics.hpp"
#include "tracing/PatterDrawerNew.hpp"

namespace content {

namespace {

// Adds to `out` without clearing it, the object itself before its children, so the result follows
// the order of the tree. An enemy nested below another enemy is found too.
void enemies_under(const engine::SceneObject& o, std::vector<const Enemy*>& out) {
    if (const Enemy* e = o.get_component<Enemy>()) out.push_back(e);
    for (const engine::Transform* c : o.transform().children())
        enemies_under(c->object(), out);
}

// Layers are searched in order and the first state of that name wins, whichever layer holds it.
// The pointer leads into `def` and is good no longer than `def` is.
const engine::StateDef* find_state(const engine::ControllerDef& def, const std::string& name) {
    for (const engine::LayerDef& layer : def.layers)
        for (const engine::StateDef& state : layer.states)
            if (state.name == name) return &state;
    return nullptr;
}

// Whole names are compared, so an event calling Enable_KatanaDamage does not count as a call of
// Enable_Katana.
int calls(const engine::StateDef& state, const char* operation) {
    int n = 0;
    for (const engine::ClipEventDef& e : state.events)
        if (e.operation == operation) ++n;
    return n;
}

// A parameter of the right name but another type counts as absent: an "attack" declared as a bool
// is reported as a missing trigger. The sign test comes first because a negative index means the
// name was not found and must not reach the array.
bool has_parameter(const engine::ControllerDef& def, const char* name, engine::ParameterType type) {
    const int i = def.find_parameter(name);
    return i >= 0 && def.parameters[static_cast<std::size_t>(i)].type == type;
}

// Past this the hero would run for minutes before its fight (it runs a few units a second).
constexpr float kMaxReach = 1000;
// The least room from one encounter trigger to the next: the hero backs away in a fight and
// the fallen enemy lies there; closer, the hero meets two at once.
constexpr float kMinSpacing = 4;
// Tags the game finds its own objects by; a level object carrying one would be taken for them.
const char* const kSceneTags[] = {"Player", "Katana", "Ground", "Dot"};

bool carries(const engine::StateDef& state, const char* behaviour) {
    return std::find(state.behaviours.begin(), state.behaviours.end(), behaviour) !=
           state.behaviours.end();
}

// Looks at direct children and stops at the first match. An EnemyRange on the enemy itself or on a
// grandchild is not found, and the enemy is then treated as having none.
const EnemyRange* range_of(const engine::SceneObject& enemy) {
    for (const engine::Transform* c : enemy.transform().children())
        if (const auto* r = c->object().get_component<EnemyRange>()) return r;
    return nullptr;
}

std::string span(float a, float b) {
    return "from " + engine::number_text(a) + " to " + engine::number_text(b);
}

// What every enemy's controller needs for a fight: the strike it answers with (ending the
// turn when it is left), the walk, and the hurt reactions its hits play.
void check_enemy_controller(const engine::SceneObject& enemy, const std::string& where,
                            std::vector<std::string>& problems) {
    // The prefix here is the enemy's path alone; check_level adds the file's name later, so adding
    // it here as well would print it twice.
    auto need = [&](const std::string& what) { problems.push_back(where + ": " + what); };
    const auto* anim = enemy.get_component<engine::AnimationController>();
    if (!anim) {
        need("no AnimationController: the enemy can neither strike nor fall");
        return;
    }
    // A component without a controller is told apart from a missing component, and both return at
    // once because the checks below read the definition.
    const engine::ControllerDef* def = anim->definition().get();
    if (!def) {
        need("its AnimationController has no controller");
        return;
    }
    const std::string named = "controller " + engine::quote_text(def->name);
    using T = engine::ParameterType;
    if (!has_parameter(*def, "attack", T::Trigger)) need(named + " has no trigger \"attack\"");
    if (!has_parameter(*def, "Speed", T::Float)) need(named + " has no float \"Speed\"");
    // The behaviour and the strike event must sit on the same state. A state with
    // EnemyFinishedAttacking and no strike call, next to another that calls Anim_Attack without
    // the behaviour, still leaves `strikes` false. One call of either operation is enough: 0 + 1 >
    // 0.
    bool strikes = false;
    for (const engine::LayerDef& layer : def->layers)
        for (const engine::StateDef& state : layer.states)
            strikes = strikes || (carries(state, "EnemyFinishedAttacking") &&
                                  calls(state, "Anim_Attack") + calls(state, "Anim_Attack2") > 0);
    if (!strikes)
        need(named +
             " has no strike state (carrying EnemyFinishedAttacking and calling Anim_Attack or "
             "Anim_Attack2): the enemy's answer would never end a turn");
    for (const char* hurt :
         {"Damage_Front_Small_ver_A", "Damage_Front_Small_ver_B", "Damage_Front_Small_ver_C"})
        if (!find_state(*def, hurt)) need(named + " has no state \"" + hurt + "\"");
}

// What the duel and the boss fight ask of a boss beyond an enemy's needs: the laugh, the kick
// that ends a lost duel, and the fall to the rapid finisher.
void check_boss(const engine::SceneObject& boss, const std::string& where,
                std::vector<std::string>& problems) {
    const EnemyRange* range = range_of(boss);
    // A boss with no EnemyRange at all passes silently here, because check_placement also gets the
    // boss and reports the missing range. This way the fault is told once.
    if (range && !range->Boss)
        problems.push_back(where + ": no child EnemyRange with Boss true: the duel never opens");
    const auto* anim = boss.get_component<engine::AnimationController>();
    const engine::ControllerDef* def = anim ? anim->definition().get() : nullptr;
    // Nothing is reported for a missing controller: check_enemy_controller does that for the
    // enemies under the root, the boss among them when it stands there.
    if (!def) return;
    auto need = [&](const std::string& what) { problems.push_back(where + ": " + what); };
    if (!has_parameter(*def, "laugh", engine::ParameterType::Trigger))
        need("controller has no trigger \"laugh\"");
    const engine::StateDef* kick = find_state(*def, "qvd_Attack_Right_Low_Kick_B_Root");
    // Exactly one call is accepted, so a kick with two such events is reported just like a kick
    // with none.
    if (!kick || calls(*kick, "Anim_Boss_Kick_Death") != 1)
        need(
            "state \"qvd_Attack_Right_Low_Kick_B_Root\" must call Anim_Boss_Kick_Death once: "
            "a lost duel would never end");
    if (!find_state(*def, "Damage_Rapid_Combo_ALL_Root"))
        need("no state \"Damage_Rapid_Combo_ALL_Root\"");
}

// Where the enemies stand: each encounter trigger across the hero's path, ahead of it and
// within reach, in front of its own enemy, and each one further on than the one before.
void check_placement(const std::vector<const engine::SceneObject*>& met,
                     const std::vector<std::string>& wheres, std::vector<std::string>& problems) {
    // The hero's box as it stands at the start, built as centre minus and plus half its size. Its
    // y and z ranges serve as the path to be crossed, and its largest x as the front that triggers
    // must lie ahead of.
    const engine::Vec3 half = look::kHeroBody * 0.5f;
    const engine::Bounds hero{look::kHeroBodyCenter - half, look::kHeroBodyCenter + half};
    // The start of the last trigger that passed the checks above the spacing test. Enemies skipped
    // by a `continue` leave it as it was, so one misplaced trigger does not make the next enemy
    // look crowded.
    std::optional<float> previous;
    std::string previous_name;
    int crowded = 0;
    std::size_t crowded_at = 0;
    for (std::size_t i = 0; i < met.size(); ++i) {
        const engine::SceneObject& enemy = *met[i];
        // `met` and `wheres` run in parallel: entry i of one is the path of entry i of the other,
        // and the caller must fill them together.
        const std::string& where = wheres[i];
        auto need = [&](const std::string& what) { problems.push_back(where + ": " + what); };
        const EnemyRange* range = range_of(enemy);
        if (!range) {
            need("no child with an EnemyRange: the hero runs past it and the level never ends");
            continue;
        }
        const engine::Collider* trigger = nullptr;
        // Solid, disabled and inactive colliders are passed over. The loop does not stop at a
        // match, so with several usable triggers the last one is the one measured.
        for (const engine::Collider* c : range->object().get_components<engine::Collider>())
            if (c->is_trigger && c->is_active_and_enabled()) trigger = c;
        const std::string at = range->object().path();
        if (!trigger) {
            need(at + " has no trigger Collider beside its EnemyRange: the hero never meets it");
            continue;
        }
        const engine::Bounds b = trigger->bounds();
        // NaN makes every ordering comparison false, so a trigger with NaN bounds would slip
        // through all the range tests below. It has to be ruled out before them.
        const bool finite = std::isfinite(b.min.x) && std::isfinite(b.max.x) &&
                            std::isfinite(b.min.y) && std::isfinite(b.max.y) &&
                            std::isfinite(b.min.z) && std::isfinite(b.max.z);
        // The comparisons are strict, so a trigger that just touches the edge of the hero's box
        // still counts as lying on the path.
        if (!finite || b.max.y < hero.min.y || b.min.y > hero.max.y || b.max.z < hero.min.z ||
            b.min.z > hero.max.z) {
            need("the trigger of " + at + " (y " + span(b.min.y, b.max.y) + ", z " +
                 span(b.min.z, b.max.z) + ") lies off the hero's path (y " +
                 span(hero.min.y, hero.max.y) + ", z " + span(hero.min.z, hero.max.z) +
                 "): the hero never meets it");
            continue;
        }
        // Measured against the hero's front, not its centre: a trigger that begins past x = 0 but
        // still inside the hero's box is refused too.
        if (b.min.x <= hero.max.x) {
            need("the trigger of " + at + " begins at x = " + engine::number_text(b.min.x) +
                 ", not ahead of the hero (which starts at x = 0): the encounter never opens");
            continue;
        }
        if (b.min.x > kMaxReach) {
            need("the trigger of " + at + " at x = " + engine::number_text(b.min.x) +
                 " lies beyond " + engine::number_text(kMaxReach) +
                 " units: the hero would run for ever to reach it");
            continue;
        }
        // The solid colliders on the enemy object itself are compared, not those of its children.
        // An equal x is refused as well, and each offending collider gets its own line. There is
        // no `continue` afterwards, so the trigger still takes part in the spacing test.
        for (const engine::Collider* c : enemy.get_components<engine::Collider>())
            if (!c->is_trigger && c->is_active_and_enabled() && c->bounds().min.x <= b.min.x)
                need("its body begins at x = " + engine::number_text(c->bounds().min.x) +
                     ", not behind its trigger (x = " + engine::number_text(b.min.x) +
                     "): the hero would walk into it before the encounter opens");
        // `crowded++` is reached only when the spacing fails, and it yields 0 just the first time,
        // so later failures are counted without a line of their own. Triggers at 10, 12, 14 and 16
        // fail three times, since 12 < 14, 14 < 16 and 16 < 18, and give one line ending in "(and
        // 2 more after it)". A gap of exactly 4 passes; a trigger that lies further back than the
        // one before fails.
        if (previous && b.min.x < *previous + kMinSpacing && crowded++ == 0) {
            // Taken before `need` appends, so it is the index of the line about to be added. It
            // stays right because this function only ever appends to `problems`.
            crowded_at = problems.size();
            need("its trigger at x = " + engine::number_text(b.min.x) + " is not " +
                 engine::number_text(kMinSpacing) + " units past " + previous_name +
                 "'s (x = " + engine::number_text(*previous) +
                 "): the roster meets its enemies one after the other, each further on");
        }
        // Updated for a crowded trigger as well, so each one is measured against its direct
        // neighbour in the roster and not against the last well-spaced one.
        previous = b.min.x;
        previous_name = enemy.name();
    }
    // A crowd is one fault, told once.
    if (crowded > 1)
        problems[crowded_at] += " (and " + std::to_string(crowded - 1) + " more after it)";
}

}  // namespace

std::vector<std::string> check_level(const engine::SceneObject& root, const std::string& shown) {
    std::vector<std::string> problems;
    auto report = [&](const std::string& where, const std::string& what) {
        problems.push_back(shown + ": " + where + ": " + what);
    };
    const auto* roster = root.get_component<LevelManagerNew>();
    if (root.tag() != "Level") report(root.name(), "the root must be tagged \"Level\"");
    // Everything after this reads the roster, so a level without one gets no further checks. A
    // wrong tag does not stop them.
    if (!roster) {
        report(root.name(), "no LevelManagerNew on the root: the level can never be won");
        return problems;
    }
    std::vector<const Enemy*> all;
    enemies_under(root, all);
    std::vector<const Enemy*> listed;
    // Ordinary entries and the boss go through the same list, so a boss that also appears in
    // Enemies is reported as listed twice. An empty reference and an object without an Enemy give
    // the same line.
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
    // The boss is optional: an empty Boss field is no problem, while an empty entry in Enemies is
    // one.
    if (roster->Boss) list(roster->Boss, "Boss");
    if (roster->enemy_count() == 0) report(root.name() + " LevelManagerNew", "lists no enemy");
    // The boss is not counted here: six ordinary enemies and a boss pass, seven ordinary enemies
    // do not.
    if (roster->Enemies.size() > static_cast<std::size_t>(kTrackSlots))
        report(root.name() + " LevelManagerNew.Enemies",
               std::to_string(roster->Enemies.size()) + " enemies: the enemy slots and the " +
                   "encounter track hold " + std::to_string(kTrackSlots));
    // Lines from the helpers, which start with an object's path. They are kept apart from
    // `problems` until the file's name is put in front of them below.
    std::vector<std::string> found;
    // The roster's enemies in the order the hero meets them, the boss last.
    std::vector<const engine::SceneObject*> met;
    std::vector<std::string> wheres;
    for (std::size_t i = 0; i < roster->Enemies.size(); ++i) {
        const engine::SceneObject* o = roster->Enemies[i].get();
        // Such entries were already reported by `list`; skipping them keeps null pointers out of
        // `met`. An enemy listed twice does enter twice, and its second trigger, at the same x as
        // the first, also fails the spacing test.
        if (!o || !o->get_component<Enemy>()) continue;
        met.push_back(o);
        wheres.push_back(o->path());
        if (const EnemyRange* range = range_of(*o); range && range->Boss)
            found.push_back(range->object().path() +
                            " EnemyRange.Boss: true on an ordinary enemy of the roster: the boss "
                            "fight would open before the level's last encounter");
    }
    // Added after the ordinary enemies, which makes check_placement demand that the boss's trigger
    // lies past that of the last of them.
    if (roster->Boss && roster->Boss->get_component<Enemy>()) {
        met.push_back(roster->Boss.get());
        wheres.push_back(roster->Boss->path());
        check_boss(*roster->Boss, roster->Boss->path(), found);
    }
    // Goes over the enemies found in the tree and not over the roster, so one that the roster
    // forgot has its controller checked too.
    for (const Enemy* e : all)
        check_enemy_controller(e->object(), e->object().path(), found);
    check_placement(met, wheres, found);
    // Only the root's roster counts; another would write its own count over it.
    std::function<void(const engine::SceneObject&)> walk = [&](const engine::SceneObject& o) {
        // Compared by address, since the root's own roster is the valid one. The tag test below
        // does include the root, so a root tagged "Player" gets a line there on top of the one
        // about its missing "Level" tag.
        if (&o != &root && o.get_component<LevelManagerNew>())
            found.push_back(o.path() +
                            " LevelManagerNew: a second roster: the root's alone counts the "
                            "kills that win the level");
        for (const char* tag : kSceneTags)
            if (o.tag() == tag)
                found.push_back(o.path() + ": tagged " + engine::quote_text(tag) +
                                ", which only the game scene's own objects carry");
        for (const engine::Transform* c : o.transform().children())
            walk(c->object());
    };
    walk(root);
    for (const std::string& line : found)
        problems.push_back(shown + ": " + line);
    for (const Enemy* e : all) {
        const std::string where = e->object().path() + " Enemy";
        if (std::find(listed.begin(), listed.end(), e) == listed.end())
            report(where, "not in the roster: its kill would count towards nothing listed");
        // Groups run from Pattern1 without a gap, and at least one holds codes.
        const auto groups = e->groups();
        // `ended` is set at the first empty group and stays set, so each filled group after it is
        // reported. With groups filled, empty, filled the line names Pattern3 (index 2 plus 1).
        // Empty groups at the tail are fine, and an enemy with nothing but empty groups gets the
        // single line about having no pattern group.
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
    // Holds just the chapters for which an accepted file was seen. A chapter with no files is
    // therefore not reported as missing, and an empty file list gives no problems.
    std::map<int, std::set<int>> chapters;
    for (const std::string& file : files) {
        const std::string shown = "content/" + file;
        std::smatch m;
        // The whole path must match. Level_04.json and Level_0.json fail here, and so does a
        // number of four digits, while 11 to 999 get past and are refused below with a line about
        // the range.
        if (!std::regex_match(file, m, named)) {
            problems.push_back(
                shown + ": not named Chapters/Chapter C/Level_L.json: the game never loads it");
            continue;
        }
        // The pattern allows three digits at most, so std::stoi can neither fail nor overflow. It
        // also rules out zero, which is why the tests below check the upper bound alone.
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
    // One line for each gap: a chapter holding just Level_4.json gives nine. The reason given for
    // level 1 differs because no earlier level leads to it.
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
    // `damage` and `kills` are exact counts: an extra event is as much a problem as a missing one,
    // and one line shows both counts whichever of them is off.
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
    // The expected number of cuts is asked from the tracing code and not written here, so a change
    // to combo_hits without matching clips shows up as a problem.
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
    // "GettingBigger" is needed twice, as a state above and as a bool parameter here; having one
    // does not satisfy the other.
    for (const char* flag : {"GettingBigger", "Rage"})
        if (!has_parameter(hero, flag, engine::ParameterType::Bool))
            problems.push_back(shown + ": no bool \"" + flag + "\", which the boss fight sets");
    return problems;
}

std::vector<std::string> check_attack_states(const engine::ControllerDef& def,
                                             const std::string& shown) {
    // An attack lasting longer than this is no attack an animator means.
    constexpr float kLongestAttack = 60;
    std::vector<std::string> problems;
    for (const engine::LayerDef& layer : def.layers) {
        // Transitions that can fire frame after frame: they wait for no clip and consume no
        // trigger, so while their conditions hold they keep firing.
        auto instant = [&](const engine::TransitionDef& t) {
            // A transition with an exit time waits for the clip, and one without conditions is
            // left out as well. Among the rest a single trigger condition is enough to disqualify:
            // Speed alone can keep firing, Speed together with the trigger "attack" cannot.
            // Conditions with a negative parameter index are skipped, as there is no parameter to
            // look up.
            if (t.has_exit_time || t.conditions.empty()) return false;
            for (const engine::ConditionDef& c : t.conditions)
                if (c.parameter_index >= 0 &&
                    def.parameters[static_cast<std::size_t>(c.parameter_index)].type ==
                        engine::ParameterType::Trigger)
                    return false;
            return true;
        };
        const int n = static_cast<int>(layer.states.size());
        // For each state of this layer, the states it can move to at once. The indices are
        // positions in layer.states, so the graph is built anew for each layer.
        std::vector<std::vector<int>> next(static_cast<std::size_t>(n));
        for (int si = 0; si < n; ++si)
            for (const engine::TransitionDef& t :
                 layer.states[static_cast<std::size_t>(si)].transitions)
                if (instant(t) && t.to_index >= 0)
                    next[static_cast<std::size_t>(si)].push_back(t.to_index);
        // A transition from any state becomes an edge from each state of the layer, with the edge
        // from the target to itself added only where the transition permits that. Two of them on
        // plain conditions, leading to A and to B, are already enough for the cycle A -> B -> A.
        for (const engine::TransitionDef& t : layer.any_state)
            if (instant(t) && t.to_index >= 0)
                for (int si = 0; si < n; ++si)
                    if (si != t.to_index || t.can_transition_to_self)
                        next[static_cast<std::size_t>(si)].push_back(t.to_index);
        for (int si = 0; si < n; ++si) {
            const engine::StateDef& state = layer.states[static_cast<std::size_t>(si)];
            if (!carries(state, "EnemyFinishedAttacking") &&
                !carries(state, "PlayerFinishedAttacking"))
                continue;
            const std::string where = shown + ": state " + engine::quote_text(state.name);
            // Written as a negation so that NaN is caught along with zero and negative speeds. It
            // also keeps the division below from dividing by zero.
            if (!(state.speed > 0)) {
                problems.push_back(where + " plays at speed " + engine::number_text(state.speed) +
                                   ": the attack never ends");
                continue;
            }
            // Of the transitions that wait for nothing but the clip, the one with the smallest
            // exit time is kept, since it is the first to be due. One that also has conditions
            // does not count, because they might never hold.
            const engine::TransitionDef* out = nullptr;
            for (const engine::TransitionDef& t : state.transitions)
                if (t.has_exit_time && t.conditions.empty() &&
                    (!out || t.exit_time < out->exit_time))
                    out = &t;
            if (!out) {
                problems.push_back(where + (state.loop ? " loops" : " holds its last frame") +
                                   " without a transition at an exit time: the attack never ends");
                continue;
            }
            // The exit time is a fraction of the clip: 2 s left at 0.9 and played at speed 1.5
            // last 2 * 0.9 / 1.5 = 1.2 s. A negative exit time is taken as 0.
            const float lasts = state.length * std::max(out->exit_time, 0.0f) / state.speed;
            if (lasts > kLongestAttack)
                problems.push_back(where + " is left after " + engine::number_text(lasts) +
                                   " s: expected an attack of at most " +
                                   engine::number_text(kLongestAttack) + " s");
            // A way back to itself through transitions that can fire at once: it can be left
            // and entered again every frame without ever playing its clip to the end.
            std::vector<int> from(static_cast<std::size_t>(n), -1);
            // Depth-first search from the attack state. `from` records the state each one was
            // reached from and doubles as the visited mark, so a state is pushed at most once and
            // the search ends even when other cycles exist. The cycle found need not be the
            // shortest.
            std::vector<int> todo = {si};
            int back = -1;
            while (!todo.empty() && back < 0) {
                const int at = todo.back();
                todo.pop_back();
                for (int to : next[static_cast<std::size_t>(at)]) {
                    // Tested before the visited mark, because the starting state never gets an
                    // entry in `from`. `back` is then the last state before the return, or the
                    // starting state itself for a transition to itself.
                    if (to == si) {
                        back = at;
                        break;
                    }
                    if (from[static_cast<std::size_t>(to)] >= 0) continue;
                    from[static_cast<std::size_t>(to)] = at;
                    todo.push_back(to);
                }
            }
            if (back >= 0) {
                std::vector<std::string> cycle = {state.name};
                // Follows `from` backwards, so each name goes in right behind the first to restore
                // the forward order. For A -> B -> C -> A, `back` is C: the list grows from A to
                // A, C and then to A, B, C, and the message closes it with A again. A state
                // leading straight to itself skips this loop and shows as A -> A.
                for (int at = back; at != si; at = from[static_cast<std::size_t>(at)])
                    cycle.insert(cycle.begin() + 1,
                                 layer.states[static_cast<std::size_t>(at)].name);
                std::string shown_cycle;
                for (const std::string& name : cycle)
                    shown_cycle += engine::quote_text(name) + " -> ";
                problems.push_back(where + " sits in a cycle of condition transitions (" +
                                   shown_cycle + engine::quote_text(state.name) +
                                   "): it can be left and entered again every frame without "
                                   "ever ending");
            }
        }
    }
    return problems;
}

}  // namespace content
