/*
 * Follows the finger over nine dots, builds up the code it traces and has it compared with
 * currentpattern. Clicked_Dot_first opens a trace, Clicked_Dot extends it or takes its last dot
 * back, and update calls judge when the finger lifts. Clicked_Dots, clicked_dots_pos and
 * made_pattern hold the same dots in the same order and _pos counts them, so a change to one must
 * be made to the others. can_swipe_now is the gate: judge_trace closes it, and Reset decides after
 * the pause whether it opens again.
 */
#include "tracing/DotTracer.hpp"

#include <algorithm>
#include <string>

#include "core/haptics.hpp"
#include "core/pattern_code.hpp"
#include "engine/log.hpp"
#include "flow/MainManager.hpp"
#include "presentation/AudioManager.hpp"
#include "tracing/dot_colors.hpp"

namespace tracing {

using engine::Color;
using engine::Ref;
using engine::SceneObject;
using engine::Vec3;

namespace {

using namespace colors;
constexpr Color kBlue = colors::kFirst;
constexpr Color kRed = colors::kLater;
// Has to stay above kRestSize, since clear_hint shrinks a ring only when it is wider than that.
constexpr float kHintSize = 230;
constexpr float kRestSize = 100;
constexpr float kJudgedPause = 0.38f;

engine::UiImage* image_of(const Ref<SceneObject>& o) {
    return o ? o->get_component<engine::UiImage>() : nullptr;
}

}  // namespace

DotTracer::DotTracer() {
    register_operation("Clicked_Dot_first", [this](int pos) { Clicked_Dot_first(pos); });
    register_operation("Clicked_Dot", [this](int pos) { Clicked_Dot(pos); });
    register_operation("Resetlist", [this] { Resetlist(); });
}

void DotTracer::update() {
    const engine::Input& in = scene().input;
    // Paused under the finger: the stroke is dropped unjudged, like a one-dot trace, so the
    // player starts the code again after resuming.
    if (in.pointer_cancelled() && currentTrail && can_swipe_now) {
        Resetlist();
        DestroyCurrentTrail();
        DestroyCursorTrail();
        on_dropped_trace();
        return;
    }
    if (in.pointer_held()) UpdateCursorTrailPoints();
    // currentTrail stands for a trace in progress, but it also stays up during the pause after a
    // verdict. The gate is tested as well, or another lift in that time would have the same trace
    // judged twice.
    if (in.pointer_up() && currentTrail && can_swipe_now) {
        judge();
        DestroyCursorTrail();
    }
}

void DotTracer::on_disable() {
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

void DotTracer::Clicked_Dot_first(int pos) {
    if (!can_swipe_now || !core::is_dot_index(pos) || !Dots[pos]) return;
    SceneObject& dot = *Dots[pos];
    if (OnList(Clicked_Dots, dot) || !Clicked_Dots.empty()) return;
    made_pattern += static_cast<char>('0' + pos);
    Clicked_Dots.emplace_back(dot);
    clicked_dots_pos.push_back(pos);
    // Made even though one point draws nothing yet: update takes a lift for a finished trace only
    // while currentTrail is set.
    CreateCurrentTrail();
    AddPoint(dot);
    Animate_Dot(dot, kBlue);
    TouchVFX(pos, kBlue);
    play_pop(0, 0.1f);
    last_selected_dot = dot.name();
    before_first_haptic();
    core::haptic(scene(), core::HapticKind::HeavyImpact);
    after_first_haptic();
    ++_pos;
    // With currentpattern "412" and pos 4, '4' - '0' is 4, so the hint moves to index 1 and the
    // ring of dot 1 grows. After a wrong first dot the hint stays on the start.
    if (!currentpattern.empty() && currentpattern[0] - '0' == pos) Highlight_Dot(_pos);
    after_first_dot();
}

void DotTracer::Clicked_Dot(int pos) {
    if (!can_swipe_now || !core::is_dot_index(pos) || !Dots[pos]) return;
    SceneObject& dot = *Dots[pos];
    const bool held = scene().input.pointer_held();
    if (held && !OnList(Clicked_Dots, dot)) {
        if (Clicked_Dots.empty()) return;
        // Runs before the entered dot is recorded, because a dot passed over has to go in first.
        // Going from 0 to 2 with 1 reported between them, made_pattern grows from "0" to "01" and
        // then "012", and _pos from 1 to 3.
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
        // The lists drop their last entry together. The back() calls that follow need a dot to
        // remain, so RemoveMe may hold only for a list of two or more.
        Clicked_Dots.pop_back();
        clicked_dots_pos.pop_back();
        made_pattern.pop_back();
        RemovePointLast();
        const bool only_first = Clicked_Dots.size() == 1;
        if (SceneObject* last = Clicked_Dots.back().get()) {
            Animate_Dot(*last, only_first ? kBlue : kRed);
            // The next long-travel check must start from the dot that is now last, not from the
            // one taken back.
            last_selected_dot = last->name();
        }
        play_pop(-0.1f, 0);
        core::haptic(scene(), core::HapticKind::MediumImpact);
        --_pos;
        hint_step();
    }
}

// Points at the next dot of the code while Precheck accepts the trace so far. Otherwise it points
// at the dot before the last one, the way back from a wrong step: with made_pattern "03" the index
// is 0 and the ring of dot 0 grows. A single wrong dot has none before it, so the rings stay as
// they were.
void DotTracer::hint_step() {
    if (Precheck(_pos)) {
        Highlight_Dot(_pos);
    } else if (made_pattern.size() >= 2) {
        Highlight_Dot2(made_pattern[made_pattern.size() - 2] - '0');
    }
}

// False refuses the entered dot, because the dot in between is already in the trace. Otherwise
// that dot, if there is one, joins the trace as though touched, but without a pop and with
// last_selected_dot left for the caller to set.
bool DotTracer::Check_long_travels(SceneObject& entered) {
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

bool DotTracer::OnList(const std::vector<Ref<SceneObject>>& lista, const SceneObject& b) const {
    return core::on_list(lista, Ref<SceneObject>(const_cast<SceneObject&>(b)));
}

bool DotTracer::RemoveMe(const std::vector<Ref<SceneObject>>& lista, const SceneObject& b) const {
    if (!core::is_take_back(lista, Ref<SceneObject>(const_cast<SceneObject&>(b)))) return false;
    engine::log("Remove me");
    return true;
}

void DotTracer::GetPatternfromString() {
    CurrentPattern = core::parse_code(currentpattern);
}

// The code is parsed anew each time, so a currentpattern set since the last verdict counts. Order
// and length both matter: 0, 1 doesn't match 0, 1, 2.
bool DotTracer::Check_Pattern() {
    GetPatternfromString();
    return clicked_dots_pos == CurrentPattern;
}

bool DotTracer::Precheck(int pos) const {
    return core::precheck(made_pattern, currentpattern, pos);
}

// A pos outside the code only clears the hint: with a three-dot code, 3 grows no ring.
void DotTracer::Highlight_Dot(int pos) {
    clear_hint();
    // The same line log_line writes, without a string stream for each hint.
    engine::log("pos :" + std::to_string(pos));
    if (pos >= 0 && pos < static_cast<int>(currentpattern.size())) {
        const int k = currentpattern[static_cast<std::size_t>(pos)] - '0';
        if (!core::is_dot_index(k) || !Dots_Child[k]) return;
        hint_ring(k);
        // The dot to start on is the blue one the prompt and the tutorial speak of.
        if (pos == 0) set_ring_colour(*NextDot_to_Touch, colors::kStartHint);
    }
}

void DotTracer::Highlight_Dot2(int dot) {
    clear_hint();
    if (!core::is_dot_index(dot) || !Dots_Child[dot]) return;
    hint_ring(dot);
}

void DotTracer::clear_hint() {
    for (std::size_t i = 0; i < Dots_Child.size(); ++i) {
        const Ref<engine::UiRect>& child = Dots_Child[i];
        if (!child) continue;
        // Only the tracer sizes its rings: one found at rest before and not hinted since is
        // at rest still, and asking a ring its size is most of what a hint step costs.
        if (!(at_rest_[i] == child)) {
            if (child->rect_size().x > kRestSize) child->set_size(kRestSize, kRestSize);
            at_rest_[i] = child;
        }
        set_ring_colour(*child, colors::kHint);
    }
}

void DotTracer::hint_ring(int dot) {
    NextDot_to_Touch = Dots_Child[static_cast<std::size_t>(dot)];
    NextDot_to_Touch->set_size(kHintSize, kHintSize);
    // No longer at rest, so the next clear_hint looks at this ring's size and shrinks it; if still
    // listed it would stay large.
    at_rest_[static_cast<std::size_t>(dot)].reset();
}

void DotTracer::set_ring_colour(engine::UiRect& ring, Color colour) {
    if (auto* img = ring.object().get_component<engine::UiImage>()) img->color = colour;
}

void DotTracer::Animate_Dot(SceneObject& g, Color colour) {
    if (auto* img = g.get_component<engine::UiImage>()) img->color = colour;
    if (auto* anim = g.get_component<engine::AnimationController>()) anim->set_trigger("go");
    core::haptic(scene(), core::HapticKind::Selection);
}

void DotTracer::TouchVFX(int pos, Color colour) {
    if (!core::is_dot_index(pos) || !Touch_VFX[pos]) return;
    Touch_VFX[pos]->start_color = colour;
    Touch_VFX[pos]->play();
}

// Empties the trace and puts the hint back on the first dot of currentpattern. The trails and the
// gate are left as they are, so callers see to those themselves, as Reset does right after this
// call.
void DotTracer::Resetlist() {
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

Vec3 DotTracer::finger_world_point(const Vec3& depth_of) const {
    if (!trail_Cam) return {};
    // The depth is the camera's view depth of the reference point: the camera looks down at
    // the fight, so a world-z swap would move the point off the dots' plane and the line's end
    // would stop short of the finger.
    const float depth = trail_Cam->world_to_viewport(depth_of).z;
    const engine::Vec2 p = scene().input.pointer_position();
    return trail_Cam->screen_to_world({p.x, p.y, depth > 0 ? depth : distanceFromCamera});
}

Vec3 DotTracer::on_area(const Vec3& world) const {
    // The transform keeps the inverse of its world matrix while nothing on its way moves.
    return transform().inverse_transform_point(world);
}

Vec3 DotTracer::finger_on_area(const Vec3& depth_of) const {
    return on_area(finger_world_point(transform().world_matrix().transform_point(depth_of)));
}

engine::TrailLine* DotTracer::create_line(const engine::Template& t) {
    SceneObject* copy = engine::instantiate(scene(), t, &transform(), false);
    auto* line = copy ? copy->get_component<engine::TrailLine>() : nullptr;
    if (!line) return nullptr;
    // Drawn on the panel: the points are kept in the draw area's space, so a judged trace
    // left showing while the camera follows the strike stays on its dots.
    copy->transform().set_local_position({0, 0, 0});
    copy->transform().set_local_rotation(engine::Quat::identity());
    copy->transform().set_local_scale({1, 1, 1});
    line->use_world_space = false;
    return line;
}

void DotTracer::CreateCurrentTrail() {
    currentTrail = create_line(trailPrefab);
}

void DotTracer::CreateCursorTrail() {
    cursorTrail = create_line(trailPrefab2);
}

void DotTracer::AddPoint(SceneObject& point) {
    const Vec3 at_dot = on_area(point.transform().position());
    points.push_back(at_dot);
    UpdateTrailPoints();
    DestroyCursorTrail();
    CreateCursorTrail();
    cursor_points.push_back(at_dot);
    cursor_points.push_back(finger_on_area(at_dot));
}

void DotTracer::RemovePointLast() {
    // From two points, a take-back leaves one, and UpdateTrailPoints passes nothing on below two,
    // so the old segment would stay on screen. The trail is made anew instead, starting from the
    // first dot.
    if (points.size() < 3) {
        DestroyCurrentTrail();
        DestroyCursorTrail();
        CreateCursorTrail();
        const Vec3 first =
            Clicked_Dots.front() ? on_area(Clicked_Dots.front()->transform().position()) : Vec3{};
        cursor_points.push_back(first);
        cursor_points.push_back(finger_on_area(first));
        points.push_back(first);
        CreateCurrentTrail();
    } else {
        points.pop_back();
        UpdateTrailPoints();
        DestroyCursorTrail();
        CreateCursorTrail();
        const Vec3 last = points.back();
        cursor_points.push_back(last);
        cursor_points.push_back(finger_on_area(last));
    }
}

void DotTracer::UpdateTrailPoints() {
    if (currentTrail && points.size() > 1) currentTrail->set_positions(points);
}

void DotTracer::UpdateCursorTrailPoints() {
    if (!cursorTrail || cursor_points.size() <= 1) return;
    cursorTrail->set_positions(cursor_points);
    // Only the back follows the finger; the front stays on the last dot and also gives the depth.
    // The positions are already set by now, so this new end is drawn on the next call.
    cursor_points.back() = finger_on_area(cursor_points.front());
}

void DotTracer::DestroyCurrentTrail() {
    if (currentTrail) scene().destroy(currentTrail->object());
    currentTrail.reset();
    points.clear();
}

void DotTracer::DestroyCursorTrail() {
    if (cursorTrail) scene().destroy(cursorTrail->object());
    cursorTrail.reset();
    cursor_points.clear();
}

engine::Sequence DotTracer::Reset() {
    engine::log("Reset");
    co_await engine::wait(kJudgedPause);
    Resetlist();
    DestroyCurrentTrail();
    // Comes last, when the lists are empty and a first dot can be accepted. A false keeps the gate
    // shut until something else opens it, such as on_disable.
    can_swipe_now = reopens_after_reset();
}

bool DotTracer::first_level() const {
    // The level played: a replay of the first level teaches it again.
    const MainManager::LevelId at = MainManager::played(scene());
    return at.level == 1 && at.chapter == 1;
}

void DotTracer::play_pop(float pitch_step_before, float pitch_step_after) {
    if (!AudioManager::Instance || !AudioManager::Instance->PopSFX) return;
    engine::AudioSource& pop = *AudioManager::Instance->PopSFX;
    pop.set_pitch(pop.pitch() + pitch_step_before);
    pop.play();
    pop.set_pitch(pop.pitch() + pitch_step_after);
}

void DotTracer::set_pop_pitch(float pitch) {
    if (AudioManager::Instance && AudioManager::Instance->PopSFX)
        AudioManager::Instance->PopSFX->set_pitch(pitch);
}

void DotTracer::judge_trace() {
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
        // Every dot first takes the colour of an untouched one, then the loop below overrides
        // those of the trace; the other way round the trace would be painted over.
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
        on_dropped_trace();
    }
}

}  // namespace tracing
