#pragma once
// The fight draw area: follows the finger over the nine dots, draws the trails, hints the next
// dot, and judges each finished trace to decide the turn.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/handle.hpp"
#include "engine/scene.hpp"
#include "engine/templates.hpp"
#include "engine/ui.hpp"
#include "tracing/DotTracer.hpp"

class Enemy;  // the enemy fighter of the encounter
class PatternsSpawner;

namespace tracing {

// The three attack rotations, as kept in the preferences store.
struct AttackCounters {
    int at = 0;   // finishing attacks, ordinary fights
    int at2 = 0;  // ordinary attacks, ordinary fights
    int at3 = 0;  // ordinary attacks, boss fights
};

struct AttackChoice {
    std::optional<std::string> name;  // empty when the counter left its list
    bool finishing = false;
};

// The hero's attack states, as the rotations name them: finishing attacks of ordinary fights,
// ordinary attacks of ordinary fights, ordinary attacks of boss fights
// and the boss's finishing attack.
const std::vector<std::string>& finishing_attacks();
const std::vector<std::string>& ordinary_attacks();
const std::vector<std::string>& boss_attacks();
// How many hits the next ordinary combo deals: three, or along the boss rotation by the
// boss counter before it steps (boss_attacks()[at3] is that combo).
int combo_hits(bool bossfight, int at3);
// The attack that finishes a boss.
inline constexpr const char* boss_finishing_attack() {
    return "Attack_Rapid_Combo_ALL_Root";
}

// Picks the hero's next attack and steps the matching counter. Without the enemy's health the
// combo cannot be known to kill, so it is an ordinary attack.
AttackChoice choose_attack(AttackCounters& counters, bool bossfight, bool rage,
                           std::optional<int> enemy_hp);

}  // namespace tracing

class PatterDrawerNew : public tracing::DotTracer {
public:
    int pattern_length = 0;
    int patterns_done = 0;
    engine::Ref<engine::AnimationController> comment;
    engine::Ref<Enemy> enemy;
    engine::Ref<engine::SceneObject> Timer;
    engine::Ref<engine::SceneObject> drawAreaDisabled_Dummy;
    engine::Ref<engine::SceneObject> CPW;
    engine::Template MinusAmount_Prefab;
    engine::Template MinusAmountDeath_Prefab;
    engine::Template MinusAmountRage_Prefab;
    static inline std::string attack_name;
    engine::Ref<engine::SceneObject> PlayerHealthbar;
    engine::Ref<engine::SceneObject> EnemyHealthbar;

    PatterDrawerNew();

    void start() override;

    // Judging and the turn.
    void Check_the_patern();
    void Good_Pattern() override;
    void Bad_Pattern() override;
    void Reward();
    void Punish();
    // The countdown ran out: judged as a wrong trace, counted as a time-out, and the trace in
    // progress dropped.
    void Time_Out();
    void Enable_DrawArea();
    void ShowHealthBars(int enemy_hp);
    void TrackThisEnemy();
    void Show_Damage(int d);
    void Show_Damage_Rage(int d);
    void Show_Damage_death(int d);
    void UpdateEnemy_Health();
    void HideEnemyHealthBar();
    void HidePlayerHealthBar();

protected:
    void judge() override;
    void before_first_haptic() override;
    void after_first_dot() override;
    void on_dropped_trace() override;

private:
    engine::Sequence Disable_DrawArea();

    PatternsSpawner* prompt();
    bool hero_in_rage() const;
    void show_tuto_hint(bool visible);
    void save_counter(const char* key, int value);
    void show_figure(const engine::Template& t, int amount, bool pick_show);
    void report_missing(std::string_view what);

    int at = 0;
    int at2 = 0;
    int at3 = 0;
    bool timing_out_ = false;
    std::unordered_set<std::string> reported_;
};
