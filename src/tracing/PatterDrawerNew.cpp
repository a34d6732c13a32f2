#include "tracing/PatterDrawerNew.hpp"

#include <algorithm>

#include "combat/Comment.hpp"
#include "core/haptics.hpp"
#include "core/pattern_code.hpp"
#include "engine/log.hpp"
#include "engine/preferences.hpp"
#include "flow/TutoManager.hpp"
#include "presentation/AudioManager.hpp"
#include "tracing/PatternsSpawner.hpp"
#include "tracing/dot_colors.hpp"

using engine::Color;
using engine::Ref;
using engine::SceneObject;
using engine::Vec3;

namespace {

using namespace tracing::colors;
constexpr Color kBlue = kFirst;
constexpr Color kRed = kLater;
constexpr float kHintSize = 230;
constexpr float kRestSize = 100;
constexpr float kJudgedPause = 0.38f;

engine::UiImage* image_of(const Ref<SceneObject>& o) {
    return o ? o->get_component<engine::UiImage>() : nullptr;
}

void fire(const Ref<engine::AnimationController>& c, const char* trigger) {
    if (c) c->set_trigger(trigger);
}

engine::AnimationController* controller_of(const Ref<SceneObject>& o) {
    return o ? o->get_component<engine::AnimationController>() : nullptr;
}

}  // namespace

namespace tracing {

AttackChoice choose_attack(AttackCounters& c, bool bossfight, bool rage,
                           std::optional<int> enemy_hp) {
    static constexpr const char* kFinishing[] = {"Skill_A", "Skill_H_return", "Skill_G", "Skill_D",
                                                 "Skill_C"};
    static constexpr const char* kOrdinary[] = {"qvd_Attack_4Combo_3", "Attack_4Combo_1",
                                                "Attack_5Combo_1", "Attack_5Combo_No3 0",
                                                "qvd_Attack_3Combo_ALL"};
    static constexpr const char* kBoss[] = {"Attack_Gauntlet_3Combo_A_ALL_Root",
                                            "Attack_Gauntlet_3Combo_B_ALL_Root",
                                            "Attack_4combo_ALL_Root",
                                            "Attack_5Combo_A_ALL_Root",
                                            "Attack_5combo_B_ALL_Root",
                                            "Attack_5combo_C_ALL_Root"};
    // Three hits of 10 (15 in rage); a boss's next combo may hold four or five.
    int hits = 3;
    if (bossfight) {
        if (c.at3 == 2) hits = 4;
        if (c.at3 >= 3 && c.at3 <= 5) hits = 5;
    }
    const int estimate = hits * (rage ? 15 : 10);
    auto pick = [](const auto& list, int value) -> std::optional<std::string> {
        const int n = static_cast<int>(std::size(list));
        if (value < 1 || value > n) return std::nullopt;
        return std::string(list[value - 1]);
    };
    AttackChoice out;
    if (enemy_hp && estimate >= *enemy_hp) {
        out.finishing = true;
        if (bossfight) {
            out.name = "Attack_Rapid_Combo_ALL_Root";
        } else {
            ++c.at;
            out.name = pick(kFinishing, c.at);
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
    register_operation("Clicked_Dot_first", [this](int pos) { Clicked_Dot_first(pos); });
    register_operation("Clicked_Dot", [this](int pos) { Clicked_Dot(pos); });
    register_operation("Enable_DrawArea", [this] { Enable_DrawArea(); });
    register_operation("Resetlist", [this] { Resetlist(); });
}

void PatterDrawerNew::start() {
    if (auto* prefs = scene().service<engine::Preferences>()) {
        at = prefs->get_int("at", 0);
        at2 = prefs->get_int("at2", 0);
        at3 = prefs->get_int("at3", 0);
    }
    _pos = 0;
}

void PatterDrawerNew::update() {
    const engine::Input& in = scene().input;
    // Paused under the finger: the stroke is dropped unjudged, like a one-dot trace, so the
    // player starts the code again after resuming.
    if (in.pointer_cancelled() && currentTrail && can_swipe_now) {
        Resetlist();
        DestroyCurrentTrail();
        DestroyCursorTrail();
        if (first_level()) show_tuto_hint(true);
        return;
    }
    if (in.pointer_held()) UpdateCursorTrailPoints();
    if (in.pointer_up() && currentTrail && can_swipe_now) {
        Check_the_patern();
        DestroyCursorTrail();
    }
}

void PatterDrawerNew::on_disable() {
    DestroyCurrentTrail();
    // The panel is put away while a judged trace waits for its reset (or a trace was begun
    // after a time-out); its sequences end with it, so finish the reset here or the gate would
    // stay closed when the panel comes back.
    DestroyCursorTrail();
    if (!can_swipe_now || !Clicked_Dots.empty()) {
        Resetlist();
        can_swipe_now = true;
    }
}

// ---------------------------------------------------------------- tracing

void PatterDrawerNew::Clicked_Dot_first(int pos) {
    if (!can_swipe_now || !core::is_dot_index(pos) || !Dots[pos]) return;
    SceneObject& dot = *Dots[pos];
    if (OnList(Clicked_Dots, dot) || !Clicked_Dots.empty()) return;
    made_pattern += static_cast<char>('0' + pos);
    Clicked_Dots.emplace_back(dot);
    clicked_dots_pos.push_back(pos);
    CreateCurrentTrail();
    AddPoint(dot);
    Animate_Dot(dot, kBlue);
    TouchVFX(pos, kBlue);
    play_pop(0, 0.1f);
    last_selected_dot = dot.name();
    if (patterns_done == 0 && hero_in_rage())
        if (PatternsSpawner* s = prompt()) s->TimerFirst();
    core::haptic(scene(), core::HapticKind::HeavyImpact);
    ++_pos;
    if (!currentpattern.empty() && currentpattern[0] - '0' == pos) Highlight_Dot(_pos);
    if (first_level()) show_tuto_hint(false);
}

void PatterDrawerNew::Clicked_Dot(int pos) {
    if (!can_swipe_now || !core::is_dot_index(pos) || !Dots[pos]) return;
    SceneObject& dot = *Dots[pos];
    const bool held = scene().input.pointer_held();
    if (held && !OnList(Clicked_Dots, dot)) {
        if (Clicked_Dots.empty()) return;
        if (!Check_long_travels(dot)) return;
        made_pattern += static_cast<char>('0' + pos);
        Clicked_Dots.emplace_back(dot);
        clicked_dots_pos.push_back(pos);
        AddPoint(dot);
        play_pop(0, 0.1f);
        Animate_Dot(dot, kRed);
        TouchVFX(pos, kRed);
        last_selected_dot = dot.name();
        core::haptic(scene(), core::HapticKind::MediumImpact);
        ++_pos;
        hint_step();
    } else if (held && RemoveMe(Clicked_Dots, dot)) {
        if (engine::UiImage* img = image_of(Clicked_Dots.back())) img->color = kIdle;
        Clicked_Dots.pop_back();
        clicked_dots_pos.pop_back();
        made_pattern.pop_back();
        RemovePointLast();
        const bool only_first = Clicked_Dots.size() == 1;
        if (SceneObject* last = Clicked_Dots.back().get()) {
            Animate_Dot(*last, only_first ? kBlue : kRed);
            last_selected_dot = last->name();
        }
        play_pop(-0.1f, 0);
        core::haptic(scene(), core::HapticKind::MediumImpact);
        --_pos;
        hint_step();
    }
}

void PatterDrawerNew::hint_step() {
    if (Precheck(_pos)) {
        Highlight_Dot(_pos);
    } else if (made_pattern.size() >= 2) {
        Highlight_Dot2(made_pattern[made_pattern.size() - 2] - '0');
    }
}

bool PatterDrawerNew::Check_long_travels(SceneObject& entered) {
    std::optional<int> k = core::long_travel_between(last_selected_dot, entered.name());
    if (!k) return true;
    if (!Dots[*k]) return true;
    SceneObject& between = *Dots[*k];
    if (OnList(Clicked_Dots, between)) return false;
    Clicked_Dots.emplace_back(between);
    clicked_dots_pos.push_back(*k);
    made_pattern += static_cast<char>('0' + *k);
    ++_pos;
    AddPoint(between);
    Animate_Dot(between, kRed);
    TouchVFX(*k, kRed);
    return true;
}

bool PatterDrawerNew::OnList(const std::vector<Ref<SceneObject>>& lista,
                             const SceneObject& b) const {
    return core::on_list(lista, Ref<SceneObject>(const_cast<SceneObject&>(b)));
}

bool PatterDrawerNew::RemoveMe(const std::vector<Ref<SceneObject>>& lista,
                               const SceneObject& b) const {
    if (!core::is_take_back(lista, Ref<SceneObject>(const_cast<SceneObject&>(b)))) return false;
    engine::log("Remove me");
    return true;
}

void PatterDrawerNew::GetPatternfromString() {
    CurrentPattern = core::parse_code(currentpattern);
}

bool PatterDrawerNew::Check_Pattern() {
    GetPatternfromString();
    return clicked_dots_pos == CurrentPattern;
}

bool PatterDrawerNew::Precheck(int pos) const {
    return core::precheck(made_pattern, currentpattern, pos);
}

void PatterDrawerNew::Highlight_Dot(int pos) {
    for (auto& child : Dots_Child)
        if (child && child->rect_size().x > kRestSize) child->set_size(kRestSize, kRestSize);
    engine::log_line("pos :", pos);
    if (pos >= 0 && pos < static_cast<int>(currentpattern.size())) {
        const int k = currentpattern[static_cast<std::size_t>(pos)] - '0';
        if (!core::is_dot_index(k) || !Dots_Child[k]) return;
        NextDot_to_Touch = Dots_Child[k];
        NextDot_to_Touch->set_size(kHintSize, kHintSize);
    }
}

void PatterDrawerNew::Highlight_Dot2(int dot) {
    for (auto& child : Dots_Child)
        if (child && child->rect_size().x > kRestSize) child->set_size(kRestSize, kRestSize);
    if (!core::is_dot_index(dot) || !Dots_Child[dot]) return;
    NextDot_to_Touch = Dots_Child[dot];
    NextDot_to_Touch->set_size(kHintSize, kHintSize);
}

void PatterDrawerNew::Animate_Dot(SceneObject& g, Color colour) {
    if (auto* img = g.get_component<engine::UiImage>()) img->color = colour;
    if (auto* anim = g.get_component<engine::AnimationController>()) anim->set_trigger("go");
    core::haptic(scene(), core::HapticKind::Selection);
}

void PatterDrawerNew::TouchVFX(int pos, Color colour) {
    if (!core::is_dot_index(pos) || !Touch_VFX[pos]) return;
    Touch_VFX[pos]->start_color = colour;
    Touch_VFX[pos]->play();
}

void PatterDrawerNew::Resetlist() {
    _pos = 0;
    Highlight_Dot(0);
    engine::log("Reset List");
    for (auto& d : Dots)
        if (engine::UiImage* img = image_of(d)) img->color = kIdle;
    Clicked_Dots.clear();
    made_pattern.clear();
    clicked_dots_pos.clear();
    set_pop_pitch(1);
}

// ---------------------------------------------------------------- trails

Vec3 PatterDrawerNew::finger_world_point(const Vec3& depth_of) const {
    if (!trail_Cam) return {};
    // The depth is the camera's view depth of the reference point: the camera looks down at
    // the fight, so a world-z swap would move the point off the dots' plane and the line's end
    // would stop short of the finger.
    const float depth = trail_Cam->world_to_viewport(depth_of).z;
    const engine::Vec2 p = scene().input.pointer_position();
    return trail_Cam->screen_to_world({p.x, p.y, depth > 0 ? depth : distanceFromCamera});
}

void PatterDrawerNew::CreateCurrentTrail() {
    SceneObject* copy = engine::instantiate(scene(), trailPrefab, &transform(), true);
    currentTrail = copy ? copy->get_component<engine::TrailLine>() : nullptr;
}

void PatterDrawerNew::CreateCursorTrail() {
    SceneObject* copy = engine::instantiate(scene(), trailPrefab2, &transform(), true);
    cursorTrail = copy ? copy->get_component<engine::TrailLine>() : nullptr;
}

void PatterDrawerNew::AddPoint(SceneObject& point) {
    const Vec3 at_dot = point.transform().position();
    points.push_back(at_dot);
    UpdateTrailPoints();
    DestroyCursorTrail();
    CreateCursorTrail();
    cursor_points.push_back(at_dot);
    cursor_points.push_back(finger_world_point(at_dot));
}

void PatterDrawerNew::RemovePointLast() {
    if (points.size() < 3) {
        DestroyCurrentTrail();
        DestroyCursorTrail();
        CreateCursorTrail();
        const Vec3 first =
            Clicked_Dots.front() ? Clicked_Dots.front()->transform().position() : Vec3{};
        cursor_points.push_back(first);
        cursor_points.push_back(finger_world_point(first));
        points.push_back(first);
        CreateCurrentTrail();
    } else {
        points.pop_back();
        UpdateTrailPoints();
        DestroyCursorTrail();
        CreateCursorTrail();
        const Vec3 last = points.back();
        cursor_points.push_back(last);
        cursor_points.push_back(finger_world_point(last));
    }
}

void PatterDrawerNew::UpdateTrailPoints() {
    if (currentTrail && points.size() > 1) currentTrail->set_positions(points);
}

void PatterDrawerNew::UpdateCursorTrailPoints() {
    if (!cursorTrail || cursor_points.size() <= 1) return;
    cursorTrail->set_positions(cursor_points);
    cursor_points.back() = finger_world_point(cursor_points.front());
}

void PatterDrawerNew::DestroyCurrentTrail() {
    if (currentTrail) scene().destroy(currentTrail->object());
    currentTrail.reset();
    points.clear();
}

void PatterDrawerNew::DestroyCursorTrail() {
    if (cursorTrail) scene().destroy(cursorTrail->object());
    cursorTrail.reset();
    cursor_points.clear();
}

// ---------------------------------------------------------------- judging

void PatterDrawerNew::Check_the_patern() {
    if (clicked_dots_pos.size() > 1) {
        can_swipe_now = false;
        if (Check_Pattern())
            Good_Pattern();
        else
            Bad_Pattern();
        if (currentTrail) {
            currentTrail->start_color = kWhite;
            currentTrail->end_color = kWhite;
        }
        for (auto& d : Dots)
            if (engine::UiImage* img = image_of(d)) img->color = kJudgedOther;
        for (std::size_t i = 0; i < Clicked_Dots.size(); ++i)
            if (engine::UiImage* img = image_of(Clicked_Dots[i]))
                img->color = i == 0 ? kWhite : kJudgedLater;
        set_pop_pitch(1);
        start_sequence(Reset());
    } else {
        Resetlist();
        DestroyCurrentTrail();
        can_swipe_now = true;
        if (first_level()) show_tuto_hint(true);
    }
}

engine::Sequence PatterDrawerNew::Reset() {
    engine::log("Reset");
    co_await engine::wait(kJudgedPause);
    Resetlist();
    DestroyCurrentTrail();
    can_swipe_now = true;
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
        if (patterns_done == 0) s->Grid_1_Done();
        if (patterns_done == 1) s->Grid_2_Done();
        if (patterns_done == 2) s->Grid_3_Done();
    }
    ++patterns_done;
    if (patterns_done != pattern_length) {
        if (s && patterns_done < static_cast<int>(s->_pattern.size())) {
            currentpattern = s->_pattern[static_cast<std::size_t>(patterns_done)];
            GetPatternfromString();
        }
    } else {
        Reward();
        if (Timer && Timer->active_self() && s) s->Disable_Timer();
    }
}

void PatterDrawerNew::Bad_Pattern() {
    PatternsSpawner* s = prompt();
    if (Timer && Timer->active_self() && s) s->Disable_Timer();
    // Rage ends on a miss; the health bar that runs it comes with the fighters.
    fire(drawArea, "bad");
    fire(drawArea_bg, "bad");
    engine::log("Bad Pattern");
    core::haptic(scene(), core::HapticKind::Failure);
    if (s) {
        if (patterns_done == 0) s->Grid_1_Error();
        if (patterns_done == 1) s->Grid_2_Error();
        if (patterns_done == 2) s->Grid_3_Error();
    }
    patterns_done = 0;
    if (s && !s->_pattern.empty()) currentpattern = s->_pattern[0];
    Punish();
    if (AudioManager::Instance && AudioManager::Instance->ErrorSFX)
        AudioManager::Instance->ErrorSFX->play();
}

void PatterDrawerNew::Punish() {
    // The enemy's "attack" comes with the enemy fighter; without one the panel is still put
    // away, so the turn ends the same way.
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

void PatterDrawerNew::Enable_DrawArea() {
    // No new turn once the hero has died; the flow manager that knows it is not there yet.
    if (PatternsSpawner* s = prompt()) s->ShowPatternAgain();
    if (drawArea)
        drawArea->object().set_active(true);
    else
        report_missing("drawArea");
    if (drawAreaDisabled_Dummy) drawAreaDisabled_Dummy->set_active(false);
}

void PatterDrawerNew::Reward() {
    patterns_done = 0;
    if (first_level() && TutoManager::tuto == "tuto2") TutoManager::tuto = "tuto3";
    const bool bossfight = false;  // boss fights arrive with the flow manager
    std::optional<int> enemy_hp;   // the enemy's health, once enemies are wired
    if (!enemy.alive()) engine::log("Reward: no enemy, ordinary attack");
    tracing::AttackCounters c{at, at2, at3};
    tracing::AttackChoice choice = tracing::choose_attack(c, bossfight, hero_in_rage(), enemy_hp);
    if (c.at != at) save_counter("at", at = c.at);
    if (c.at2 != at2) save_counter("at2", at2 = c.at2);
    if (c.at3 != at3) save_counter("at3", at3 = c.at3);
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
    (void)enemy_hp;  // the enemy bar's fill comes with the health-bar component
}

void PatterDrawerNew::TrackThisEnemy() {}

void PatterDrawerNew::UpdateEnemy_Health() {}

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
    if (hero_in_rage())
        show_figure(MinusAmountRage_Prefab, d, false);
    else
        show_figure(MinusAmountDeath_Prefab, d, true);
}

// ---------------------------------------------------------------- helpers

PatternsSpawner* PatterDrawerNew::prompt() {
    if (auto* s = object().get_component_in_parent<PatternsSpawner>()) return s;
    report_missing("the pattern prompt among its ancestors");
    return nullptr;
}

bool PatterDrawerNew::hero_in_rage() const {
    // Rage mode belongs to the hero, who is not in the game yet.
    return false;
}

bool PatterDrawerNew::first_level() const {
    auto* prefs = scene().service<engine::Preferences>();
    return prefs && prefs->get_int("Level", 1) == 1 && prefs->get_int("Chapter", 1) == 1;
}

void PatterDrawerNew::show_tuto_hint(bool visible) {
    if (TutoManager::tuto.empty()) return;
    PatternsSpawner* s = prompt();
    if (!s) return;
    if (SceneObject* hint = s->tuto_hint(TutoManager::tuto)) hint->set_active(visible);
}

void PatterDrawerNew::play_pop(float pitch_step_before, float pitch_step_after) {
    if (!AudioManager::Instance || !AudioManager::Instance->PopSFX) return;
    engine::AudioSource& pop = *AudioManager::Instance->PopSFX;
    pop.set_pitch(pop.pitch() + pitch_step_before);
    pop.play();
    pop.set_pitch(pop.pitch() + pitch_step_after);
}

void PatterDrawerNew::set_pop_pitch(float pitch) {
    if (AudioManager::Instance && AudioManager::Instance->PopSFX)
        AudioManager::Instance->PopSFX->set_pitch(pitch);
}

void PatterDrawerNew::report_missing(std::string_view what) {
    std::string key(what);
    if (!reported_.insert(key).second) return;
    engine::log_error(object().path() + ": PatterDrawerNew has no " + key);
}
