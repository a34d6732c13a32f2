/*
 * Turns the verdict on each trace into the next step of a fight turn. A right trace marks its grid
 * done and moves on to the prompt's next code, and after pattern_length of them Reward picks and
 * plays the hero's attack. A wrong trace or a spent countdown goes through Bad_Pattern to Punish,
 * which sets off the enemy's attack. Both ends close the draw area after a short pause, and
 * Enable_DrawArea opens it again. patterns_done is the index of the code being traced, so
 * Good_Pattern and Bad_Pattern change it only after marking the grid.
 */
#include "tracing/PatterDrawerNew.hpp"

#include <algorithm>

#include "combat/Comment.hpp"
#include "combat/CommentPanelWorldPosition.hpp"
#include "combat/Enemy.hpp"
#include "combat/PlayerController.hpp"
#include "combat/PlayerHealthBar.hpp"
#include "core/haptics.hpp"
#include "core/pattern_code.hpp"
#include "engine/log.hpp"
#include "engine/preferences.hpp"
#include "flow/MainManager.hpp"
#include "flow/TutoManager.hpp"
#include "presentation/AudioManager.hpp"
#include "tracing/PatternsSpawner.hpp"

using engine::Ref;
using engine::SceneObject;

namespace {

constexpr float kJudgedPause = 0.38f;

void fire(const Ref<engine::AnimationController>& c, const char* trigger) {
    if (c) c->set_trigger(trigger);
}

engine::AnimationController* controller_of(const Ref<SceneObject>& o) {
    return o ? o->get_component<engine::AnimationController>() : nullptr;
}

}  // namespace

namespace tracing {

namespace {

// The order is the rotation: choose_attack steps its counter and takes the entry one below it, so
// a counter of 3 gives Skill_G. The wrap at 5 is written out there and has to change with the
// length of this list or the next.
constexpr const char* kFinishing[] = {"Skill_A", "Skill_H_return", "Skill_G", "Skill_D", "Skill_C"};
constexpr const char* kOrdinary[] = {"qvd_Attack_4Combo_3", "Attack_4Combo_1", "Attack_5Combo_1",
                                     "Attack_5Combo_No3 0", "qvd_Attack_3Combo_ALL"};
// combo_hits knows these entries by index, so reordering them changes the damage estimate as well
// as the rotation. The wrap at 6 in choose_attack is this list's length.
constexpr const char* kBoss[] = {"Attack_Gauntlet_3Combo_A_ALL_Root",
                                 "Attack_Gauntlet_3Combo_B_ALL_Root",
                                 "Attack_4combo_ALL_Root",
                                 "Attack_5Combo_A_ALL_Root",
                                 "Attack_5combo_B_ALL_Root",
                                 "Attack_5combo_C_ALL_Root"};

}  // namespace

const std::vector<std::string>& finishing_attacks() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> names(std::begin(kFinishing), std::end(kFinishing));
    return names;
}

const std::vector<std::string>& ordinary_attacks() {
    static const std::vector<std::string> names(std::begin(kOrdinary), std::end(kOrdinary));
    return names;
}

const std::vector<std::string>& boss_attacks() {
    static const std::vector<std::string> names(std::begin(kBoss), std::end(kBoss));
    return names;
}

int combo_hits(bool bossfight, int at3) {
    // Three hits; a boss's next combo may hold four or five.
    if (!bossfight) return 3;
    // at3 is the index of the coming combo: 2 is Attack_4combo_ALL_Root, and 3 to 5 are the three
    // five-hit entries of kBoss.
    if (at3 == 2) return 4;
    if (at3 >= 3 && at3 <= 5) return 5;
    return 3;
}

AttackChoice choose_attack(AttackCounters& c, bool bossfight, bool rage,
                           std::optional<int> enemy_hp) {
    // Taken before any counter steps, because combo_hits needs the index of the coming combo. With
    // at3 at 3 in a boss fight the estimate is five times the damage of one hit.
    const int estimate = combo_hits(bossfight, c.at3) * Enemy::hit_damage(rage);
    auto pick = [](const auto& list, int value) -> std::optional<std::string> {
        const int n = static_cast<int>(std::size(list));
        // The value is one-based, as the counter has already stepped. A stored counter outside the
        // list, such as 9 stepping to 10, gives no name instead of reading past the end.
        if (value < 1 || value > n) return std::nullopt;
        return std::string(list[value - 1]);
    };
    AttackChoice out;
    // An estimate equal to the enemy's health already counts as a kill. A boss has a single
    // finishing attack, so that branch moves no counter.
    if (enemy_hp && estimate >= *enemy_hp) {
        out.finishing = true;
        if (bossfight) {
            out.name = boss_finishing_attack();
        } else {
            ++c.at;
            out.name = pick(kFinishing, c.at);
            // The wrap comes after the pick: a counter of 4 steps to 5, takes the fifth attack,
            // and is left at 0 so that the next choice takes the first.
            if (c.at == 5) c.at = 0;
        }
    } else if (bossfight) {
        ++c.at3;
        out.name = pick(kBoss, c.at3);
        if (c.at3 == 6) c.at3 = 0;
    } else {
        ++c.at2;
        out.name = pick(kOrdinary, c.at2);
        if (c.at2 == 5) c.at2 = 0;
    }
    return out;
}

}  // namespace tracing

PatterDrawerNew::PatterDrawerNew() {
    register_operation("Enable_DrawArea", [this] { Enable_DrawArea(); });
}

void PatterDrawerNew::start() {
    // The rotations go on from where the last saved fight left them. With nothing stored, or no
    // preferences service, they begin at the first entry.
    if (auto* prefs = scene().service<engine::Preferences>()) {
        at = prefs->get_int("at", 0);
        at2 = prefs->get_int("at2", 0);
        at3 = prefs->get_int("at3", 0);
    }
    _pos = 0;
}

// ---------------------------------------------------------------- tracing

// ---------------------------------------------------------------- trails

// ---------------------------------------------------------------- judging

void PatterDrawerNew::Check_the_patern() {
    judge_trace();
}

void PatterDrawerNew::judge() {
    Check_the_patern();
}

void PatterDrawerNew::before_first_haptic() {
    // In rage mode the first code of a turn is timed from its first dot.
    if (patterns_done == 0 && hero_in_rage())
        if (PatternsSpawner* s = prompt()) s->TimerFirst();
}

void PatterDrawerNew::after_first_dot() {
    // The hint goes away on the first dot and comes back in on_dropped_trace, so it is hidden only
    // while a trace is under way.
    if (first_level()) show_tuto_hint(false);
}

void PatterDrawerNew::on_dropped_trace() {
    if (first_level()) show_tuto_hint(true);
}

void PatterDrawerNew::Good_Pattern() {
    fire(comment, "go");
    if (comment)
        if (auto* praise = comment->get_component<Comment>()) praise->_Comment();
    fire(drawArea, "good");
    fire(drawArea_bg, "good");
    engine::log("Good Pattern");
    core::haptic(scene(), core::HapticKind::Success);
    PatternsSpawner* s = prompt();
    if (s) {
        // patterns_done still names the grid just traced, so these tests must come before the
        // increment below; after it, the first success would mark the second grid.
        if (patterns_done == 0) s->Grid_1_Done();
        if (patterns_done == 1) s->Grid_2_Done();
        if (patterns_done == 2) s->Grid_3_Done();
    }
    ++patterns_done;
    if (patterns_done != pattern_length) {
        // If the prompt holds fewer codes than pattern_length, the current code stays in place
        // rather than being read from beyond the list.
        if (s && patterns_done < static_cast<int>(s->_pattern.size())) {
            currentpattern = s->_pattern[static_cast<std::size_t>(patterns_done)];
            GetPatternfromString();
        }
    } else {
        // The countdown stops first: stopping it stops the prompt's sequences, and the reward
        // starts the prompt's fold, which must run to its end.
        if (Timer && Timer->active_self() && s) s->Disable_Timer();
        Reward();
    }
}

void PatterDrawerNew::Bad_Pattern() {
    // The try's misses, for the stars of a win.
    if (auto* flow = object().get_component_in_parent<MainManager>()) flow->count_miss(timing_out_);
    PatternsSpawner* s = prompt();
    if (Timer && Timer->active_self() && s) s->Disable_Timer();
    // A miss ends rage mode.
    if (hero_in_rage())
        if (PlayerHealthbar)
            if (auto* bar = PlayerHealthbar->get_component<PlayerHealthBar>()) bar->StopRage();
    fire(drawArea, "bad");
    fire(drawArea_bg, "bad");
    engine::log("Bad Pattern");
    core::haptic(scene(), core::HapticKind::Failure);
    if (s) {
        if (patterns_done == 0) s->Grid_1_Error();
        if (patterns_done == 1) s->Grid_2_Error();
        if (patterns_done == 2) s->Grid_3_Error();
    }
    // One miss sends the turn back to the first code, whichever grid it happened on. The error
    // calls above need the old index, so the reset follows them.
    patterns_done = 0;
    if (s && !s->_pattern.empty()) currentpattern = s->_pattern[0];
    Punish();
    if (AudioManager::Instance && AudioManager::Instance->ErrorSFX)
        AudioManager::Instance->ErrorSFX->play();
}

void PatterDrawerNew::Time_Out() {
    // The flag is up only while Bad_Pattern runs, which passes it to count_miss; that is how a
    // time-out is told from a wrong trace.
    timing_out_ = true;
    Bad_Pattern();
    timing_out_ = false;
    Resetlist();
    DestroyCurrentTrail();
    can_swipe_now = true;
    DestroyCursorTrail();
}

void PatterDrawerNew::Punish() {
    // The enemy strikes at once (no distance test); without one (practice) the panel is still
    // put away, so the turn ends the same way.
    if (Enemy* e = enemy.get())
        if (auto* anim = e->get_component<engine::AnimationController>())
            anim->set_trigger("attack");
    start_sequence(Disable_DrawArea());
}

engine::Sequence PatterDrawerNew::Disable_DrawArea() {
    co_await engine::wait(kJudgedPause);
    if (drawAreaDisabled_Dummy) drawAreaDisabled_Dummy->set_active(true);
    // Last: when this component lives on the panel, its sequences end here.
    if (drawArea)
        drawArea->object().set_active(false);
    else
        report_missing("drawArea");
}

// Undoes Disable_DrawArea: the prompt's codes are shown again, the panel returns and its dummy
// goes.
void PatterDrawerNew::Enable_DrawArea() {
    // No new turn once the hero has died.
    if (MainManager::gameover) return;
    if (PatternsSpawner* s = prompt()) s->ShowPatternAgain();
    if (drawArea)
        drawArea->object().set_active(true);
    else
        report_missing("drawArea");
    if (drawAreaDisabled_Dummy) drawAreaDisabled_Dummy->set_active(false);
}

void PatterDrawerNew::Reward() {
    patterns_done = 0;
    // The tutorial moves on only when a whole turn is won in the first level, not after a single
    // right code.
    if (first_level() && TutoManager::tuto == "tuto2") TutoManager::tuto = "tuto3";
    const bool bossfight = MainManager::bossfight;
    std::optional<int> enemy_hp;  // without an enemy the combo cannot be known to kill
    if (Enemy* e = enemy.get()) enemy_hp = e->hp;
    if (!enemy.alive()) engine::log("Reward: no enemy, ordinary attack");
    // The choice works on a copy, so comparing it with the members shows which counter moved. At
    // most one does, and only that one is stored.
    tracing::AttackCounters c{at, at2, at3};
    tracing::AttackChoice choice = tracing::choose_attack(c, bossfight, hero_in_rage(), enemy_hp);
    if (c.at != at) save_counter("at", at = c.at);
    if (c.at2 != at2) save_counter("at2", at2 = c.at2);
    if (c.at3 != at3) save_counter("at3", at3 = c.at3);
    // Without a name the last attack_name stays and is played again. The member is static, so the
    // name is shared by all draw areas.
    if (choice.name) attack_name = *choice.name;
    engine::log_line("Reward: ", attack_name);
    if (choice.finishing) {
        HideEnemyHealthBar();
        HidePlayerHealthBar();
    }
    if (engine::AnimationController* hero = controller_of(Player))
        if (hero->has_state(attack_name)) hero->play(attack_name);
    if (PatternsSpawner* s = prompt()) s->All_Pattern_Done();
    start_sequence(Disable_DrawArea());
}

void PatterDrawerNew::save_counter(const char* key, int value) {
    if (auto* prefs = scene().service<engine::Preferences>()) {
        prefs->set_int(key, value);
        prefs->save();
    }
}

// ---------------------------------------------------------------- fighters' feedback

void PatterDrawerNew::ShowHealthBars(int enemy_hp) {
    for (auto* bar : {&PlayerHealthbar, &EnemyHealthbar}) {
        if (!*bar) continue;
        if (!(*bar)->active_self()) (*bar)->set_active(true);
        if (auto* anim = controller_of(*bar)) anim->rebind();
    }
    // Only the enemy's bar is given a health value here; the hero's bar is just shown and rebound.
    if (EnemyHealthbar)
        if (auto* bar = EnemyHealthbar->get_component<EnemyHealthBar>()) bar->ResetHealth(enemy_hp);
}

void PatterDrawerNew::TrackThisEnemy() {
    if (CPW)
        if (auto* panel = CPW->get_component<CommentPanelWorldPosition>())
            panel->Enemy_to_Follow =
                enemy ? engine::Ref<SceneObject>(&enemy->object()) : engine::Ref<SceneObject>();
}

void PatterDrawerNew::UpdateEnemy_Health() {
    if (!EnemyHealthbar || !enemy) return;
    // The bar is handed the health that remains, not the size of the hit, so enemy->hp must be
    // lowered before this is called.
    if (auto* bar = EnemyHealthbar->get_component<EnemyHealthBar>()) bar->ReduceHP(enemy->hp);
}

void PatterDrawerNew::HideEnemyHealthBar() {
    if (auto* anim = controller_of(EnemyHealthbar)) anim->set_trigger("hide");
}

void PatterDrawerNew::HidePlayerHealthBar() {
    if (auto* anim = controller_of(PlayerHealthbar)) anim->set_trigger("hide");
}

void PatterDrawerNew::show_figure(const engine::Template& t, int amount, bool pick_show) {
    if (!CPW || !t) return;
    SceneObject* copy = engine::instantiate(scene(), t, &CPW->transform(), false);
    if (!copy) return;
    if (auto* text = copy->get_component_in_children<engine::UiText>(true))
        text->text = "-" + std::to_string(amount);
    if (pick_show)
        if (auto* anim = copy->get_component<engine::AnimationController>())
            anim->set_integer("show", scene().random.range(1, 3));
    // The copy is handed over for delayed destruction here, so callers keep no reference and have
    // nothing to remove.
    scene().destroy(*copy, 1.0f);
}

void PatterDrawerNew::Show_Damage(int d) {
    if (auto* anim = controller_of(EnemyHealthbar)) anim->set_trigger("hit");
    show_figure(MinusAmount_Prefab, d, true);
}

void PatterDrawerNew::Show_Damage_Rage(int d) {
    if (auto* anim = controller_of(EnemyHealthbar)) anim->set_trigger("hit");
    show_figure(MinusAmountRage_Prefab, d, false);
}

void PatterDrawerNew::Show_Damage_death(int d) {
    // Rage takes precedence over the death figure. Unlike the other two, this method sends no hit
    // trigger to the enemy's bar, which Reward tells to hide when it picks a finishing attack.
    if (hero_in_rage())
        show_figure(MinusAmountRage_Prefab, d, false);
    else
        show_figure(MinusAmountDeath_Prefab, d, true);
}

// ---------------------------------------------------------------- helpers

PatternsSpawner* PatterDrawerNew::prompt() {
    // Looked up afresh on each call. Callers have to test the result, as a draw area outside a
    // prompt gets null.
    if (auto* s = object().get_component_in_parent<PatternsSpawner>()) return s;
    report_missing("the pattern prompt among its ancestors");
    return nullptr;
}

bool PatterDrawerNew::hero_in_rage() const {
    const PlayerController* hero = Player ? Player->get_component<PlayerController>() : nullptr;
    // A missing hero, or one without a PlayerController, counts as not in rage.
    return hero && hero->rage;
}

void PatterDrawerNew::show_tuto_hint(bool visible) {
    if (TutoManager::tuto.empty()) return;
    PatternsSpawner* s = prompt();
    if (!s) return;
    if (SceneObject* hint = s->tuto_hint(TutoManager::tuto)) hint->set_active(visible);
}

void PatterDrawerNew::report_missing(std::string_view what) {
    std::string key(what);
    // The insert fails when the key is already there, so each missing part is logged once per
    // component, however often prompt is called.
    if (!reported_.insert(key).second) return;
    engine::log_error(object().path() + ": PatterDrawerNew has no " + key);
}
