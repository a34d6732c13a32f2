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

// Picks the hero's next attack and steps the matching counter. Without the enemy's health the
// combo cannot be known to kill, so it is an ordinary attack.
AttackChoice choose_attack(AttackCounters& counters, bool bossfight, bool rage,
                           std::optional<int> enemy_hp);

}  // namespace tracing

class PatterDrawerNew : public engine::Component {
public:
    std::string currentpattern;
    std::string made_pattern;
    int pattern_length = 0;
    int patterns_done = 0;
    std::vector<engine::Ref<engine::SceneObject>> Clicked_Dots;
    std::vector<int> clicked_dots_pos;

    // Set when the scene is built.
    engine::Template trailPrefab;
    engine::Template trailPrefab2;
    engine::Ref<engine::Camera> trail_Cam;
    float distanceFromCamera = 1;

    std::array<engine::Ref<engine::SceneObject>, 9> Dots;
    std::array<engine::Ref<engine::UiRect>, 9> Dots_Child;
    std::array<engine::Ref<engine::ParticleEffect>, 9> Touch_VFX;
    engine::Ref<engine::AnimationController> drawArea;
    engine::Ref<engine::AnimationController> drawArea_bg;
    engine::Ref<engine::AnimationController> comment;
    engine::Ref<engine::SceneObject> Player;
    engine::Ref<Enemy> enemy;
    engine::Ref<engine::SceneObject> Timer;
    bool can_swipe_now = true;
    engine::Ref<engine::SceneObject> drawAreaDisabled_Dummy;
    engine::Ref<engine::SceneObject> CPW;
    engine::Template MinusAmount_Prefab;
    engine::Template MinusAmountDeath_Prefab;
    engine::Template MinusAmountRage_Prefab;
    engine::Ref<engine::UiRect> NextDot_to_Touch;
    int _pos = 0;
    static inline std::string attack_name;
    engine::Ref<engine::SceneObject> PlayerHealthbar;
    engine::Ref<engine::SceneObject> EnemyHealthbar;

    PatterDrawerNew();

    void start() override;
    void update() override;
    void on_disable() override;

    // Pointer events of the dots.
    void Clicked_Dot_first(int pos);
    void Clicked_Dot(int pos);

    void Resetlist();
    void DestroyCurrentTrail();
    void DestroyCursorTrail();
    void Highlight_Dot(int pos);
    void Highlight_Dot2(int dot);
    void Animate_Dot(engine::SceneObject& g, engine::Color colour);
    void TouchVFX(int pos, engine::Color colour);
    void GetPatternfromString();
    bool Precheck(int pos) const;
    bool Check_long_travels(engine::SceneObject& entered);

    // Judging and the turn.
    void Check_the_patern();
    void Good_Pattern();
    void Bad_Pattern();
    void Reward();
    void Punish();
    void Enable_DrawArea();
    void ShowHealthBars(int enemy_hp);
    void TrackThisEnemy();
    void Show_Damage(int d);
    void Show_Damage_Rage(int d);
    void Show_Damage_death(int d);
    void UpdateEnemy_Health();
    void HideEnemyHealthBar();
    void HidePlayerHealthBar();

    // Read-only views for the look and for tests.
    const std::vector<engine::Vec3>& trail_points() const { return points; }
    const std::vector<engine::Vec3>& cursor_trail_points() const { return cursor_points; }
    engine::TrailLine* current_trail() const { return currentTrail.get(); }
    engine::TrailLine* cursor_trail() const { return cursorTrail.get(); }
    const std::string& last_dot() const { return last_selected_dot; }

private:
    bool Check_Pattern();
    bool OnList(const std::vector<engine::Ref<engine::SceneObject>>& lista,
                const engine::SceneObject& b) const;
    bool RemoveMe(const std::vector<engine::Ref<engine::SceneObject>>& lista,
                  const engine::SceneObject& b) const;
    void CreateCurrentTrail();
    void CreateCursorTrail();
    void AddPoint(engine::SceneObject& point);
    void RemovePointLast();
    void UpdateTrailPoints();
    void UpdateCursorTrailPoints();
    engine::Sequence Reset();
    engine::Sequence Disable_DrawArea();

    void hint_step();
    // The finger's world point at the camera depth of `depth_of` (a dot of the trace).
    engine::Vec3 finger_world_point(const engine::Vec3& depth_of) const;
    PatternsSpawner* prompt();
    bool hero_in_rage() const;
    bool first_level() const;
    void show_tuto_hint(bool visible);
    void play_pop(float pitch_step_before, float pitch_step_after);
    void set_pop_pitch(float pitch);
    void save_counter(const char* key, int value);
    void show_figure(const engine::Template& t, int amount, bool pick_show);
    void report_missing(std::string_view what);

    std::vector<int> CurrentPattern;
    std::vector<engine::Vec3> points;
    std::vector<engine::Vec3> cursor_points;
    engine::Ref<engine::TrailLine> currentTrail;
    engine::Ref<engine::TrailLine> cursorTrail;
    std::string last_selected_dot;
    int at = 0;
    int at2 = 0;
    int at3 = 0;
    std::unordered_set<std::string> reported_;
};
