/*
 * Opens a turn's prompt, reacts to the verdicts on its codes and times them. DrawThis picks a
 * Spawn_Pattern method by the number of codes; all three go through open_turn, which stores the
 * codes in _pattern, and then start a ShowGrids sequence. Verdicts come back through the
 * Grid_N_Done and Grid_N_Error methods: a done grid with a successor activates it and restarts the
 * countdown, an error leads to Reset_All after a pause. The size of _pattern keeps telling later
 * steps how many grids the turn has, so a reset leaves it filled. Shows, resets, hides and
 * countdowns are all sequences of this component, and Timer and Disable_Timer stop them together.
 */
#include "tracing/PatternsSpawner.hpp"

#include <algorithm>

#include "combat/Enemy.hpp"
#include "engine/log.hpp"
#include "engine/preferences.hpp"
#include "flow/TutoManager.hpp"
#include "presentation/TimedNotice.hpp"
#include "tracing/DrawPattern.hpp"
#include "tracing/PatterDrawerNew.hpp"

using engine::AnimationController;
using engine::SceneObject;

namespace {
constexpr float kPanelHeight = 191.258f;
constexpr float kShowStep = 0.2f;
constexpr float kErrorPause = 0.35f;
constexpr float kHidePause = 0.25f;
}  // namespace

PatternsSpawner::PatternsSpawner() {
    register_operation("anim_timesup", [this] { anim_timesup(); });
    register_operation("Restart", [this] { Restart(); });
    register_operation("ShowPatternAgain", [this] { ShowPatternAgain(); });
}

void PatternsSpawner::start() {
    p = object().get_component_in_children<PatterDrawerNew>(true);
}

// Looks the draw area up on demand and keeps it in p. The result can still be null, so callers
// test it before use.
PatterDrawerNew* PatternsSpawner::drawer() {
    // Asked before the first frame too (an encounter may open at once).
    if (!p) p = object().get_component_in_children<PatterDrawerNew>(true);
    if (!p) report_missing("draw area (PatterDrawerNew) among its children");
    return p.get();
}

// Grids are numbered from 1 while _pattern is indexed from 0: grid 2 shows _pattern[1]. Null for
// any other number, and also for a grid that was not set.
SceneObject* PatternsSpawner::grid(int n) const {
    switch (n) {
        case 1:
            return ui_Pattern1_grid.get();
        case 2:
            return ui_Pattern2_grid.get();
        case 3:
            return ui_Pattern3_grid.get();
        default:
            return nullptr;
    }
}

AnimationController* PatternsSpawner::grid_controller(int n) const {
    SceneObject* g = grid(n);
    return g ? g->get_component_in_children<AnimationController>(true) : nullptr;
}

DrawPattern* PatternsSpawner::grid_drawing(int n) const {
    SceneObject* g = grid(n);
    return g ? g->get_component_in_children<DrawPattern>(true) : nullptr;
}

// Takes null, so the result of a controller lookup can be passed in unchecked.
void PatternsSpawner::fire(AnimationController* c, const char* trigger) {
    if (c) c->set_trigger(trigger);
}

SceneObject* PatternsSpawner::tuto_hint(const std::string& stage) const {
    if (stage == "tuto1") return tuto_1.get();
    if (stage == "tuto2") return tuto_2.get();
    if (stage == "tuto3") return tuto_3.get();
    return nullptr;
}

// ---------------------------------------------------------------- showing a turn

void PatternsSpawner::DrawThis(const std::vector<std::string>& l) {
    // With no codes, or more than three, nothing is opened and _pattern keeps the previous turn.
    switch (l.size()) {
        case 1:
            Spawn_Pattern_1(l[0]);
            break;
        case 2:
            Spawn_Pattern_2(l[0], l[1]);
            break;
        case 3:
            Spawn_Pattern_3(l[0], l[1], l[2]);
            break;
        default:
            break;
    }
}

// Without a panel only this step is skipped; open_turn still prepares the grids and the draw area.
void PatternsSpawner::show_panel(float width) {
    if (!ui_Background) {
        report_missing("prompt panel (ui_Background)");
        return;
    }
    ui_Background->object().set_active(true);
    fire(ui_Background->get_component<AnimationController>(), "show");
    ui_Background->set_size(width, kPanelHeight);
}

// n is the number of pointers in codes, from 1 to 3. It must not be 0, since _pattern[0] is handed
// to the draw area below.
void PatternsSpawner::open_turn(const std::string* const* codes, int n, float width) {
    // Element by element into the strings already held: no allocation, and a turn shown
    // again from this very list assigns each code to itself.
    _pattern.resize(static_cast<std::size_t>(n));
    // When the codes are _pattern's own, the resize above was to the size it already had, so the
    // pointers still hold.
    for (int i = 0; i < n; ++i)
        _pattern[static_cast<std::size_t>(i)] = *codes[i];
    // Both change before the caller creates its show, which takes the new serial as its own. An
    // older show still waiting finds a different number when it wakes and ends.
    grids_shown_ = 0;
    ++show_serial_;
    show_panel(width);
    // Goes over all three grids, not just n, so that those left from a longer turn are switched
    // off: after three codes, a turn of one hides grids 2 and 3.
    for (int g = 1; g <= 3; ++g) {
        SceneObject* grid_object = grid(g);
        if (grid_object) grid_object->set_active(g <= n);
        if (g > n) continue;
        if (DrawPattern* d = grid_drawing(g)) {
            d->pattern = _pattern[static_cast<std::size_t>(g - 1)];
            // Unseen until its show fades it in; no frame of the old look in between.
            if (d->canvasGroup) d->canvasGroup->set_alpha(0);
        }
        // A reset's "idle" still pending must not cut the coming show short.
        if (AnimationController* c = grid_controller(g)) c->reset_trigger("idle");
        // The draw area starts on the first code only. pattern_length is the number of codes in
        // the turn, not of dots in a code.
        if (g == 1)
            if (PatterDrawerNew* d = drawer()) {
                d->currentpattern = _pattern[0];
                d->Highlight_Dot(0);
                d->pattern_length = n;
            }
    }
}

// The panel is 200 wide per grid, hence 200, 400 and 600 in the three methods.
void PatternsSpawner::Spawn_Pattern_1(const std::string& pattern1) {
    const std::string* codes[] = {&pattern1};
    open_turn(codes, 1, 200);
    start_sequence(Show1());
    // Both keys default to 1, so a player with nothing stored counts as being on the first level.
    // A stage with no hint of its own shows none.
    auto* prefs = scene().service<engine::Preferences>();
    if (prefs && prefs->get_int("Level", 1) == 1 && prefs->get_int("Chapter", 1) == 1)
        if (SceneObject* hint = tuto_hint(TutoManager::tuto)) hint->set_active(true);
}

void PatternsSpawner::Spawn_Pattern_2(const std::string& pattern1, const std::string& pattern2) {
    const std::string* codes[] = {&pattern1, &pattern2};
    open_turn(codes, 2, 400);
    start_sequence(Show2());
}

void PatternsSpawner::Spawn_Pattern_3(const std::string& pattern1, const std::string& pattern2,
                                      const std::string& pattern3) {
    const std::string* codes[] = {&pattern1, &pattern2, &pattern3};
    open_turn(codes, 3, 600);
    start_sequence(Show3());
}

// Grid after grid, kShowStep apart, each gets its "show_normal" (which draws its code).
engine::Sequence PatternsSpawner::ShowGrids(int count) {
    // The serial this show belongs to, compared after each wait and before a grid is touched. With
    // three codes the grids follow at 0.2, 0.4 and 0.6.
    const unsigned show = show_serial_;
    for (int g = 1; g <= count; ++g) {
        co_await engine::wait(kShowStep);
        if (show != show_serial_) co_return;
        fire(grid_controller(g), "show_normal");
        grids_shown_ = g;
    }
}

// Starts after the last grid the show reached. With three codes and only grid 1 shown, it draws 2
// and 3 and sets the count to 3, so a second call draws nothing.
void PatternsSpawner::draw_unshown_grids() {
    const int n = static_cast<int>(_pattern.size());
    for (int g = grids_shown_ + 1; g <= n && g <= 3; ++g)
        if (DrawPattern* d = grid_drawing(g)) d->Draw();
    grids_shown_ = std::max(grids_shown_, std::min(n, 3));
}

engine::Sequence PatternsSpawner::Show1() {
    return ShowGrids(1);
}
engine::Sequence PatternsSpawner::Show2() {
    return ShowGrids(2);
}
engine::Sequence PatternsSpawner::Show3() {
    return ShowGrids(3);
}

void PatternsSpawner::ShowPatternAgain() {
    if (ui_Background) fire(ui_Background->get_component<AnimationController>(), "show");
    // The enemy's current codes; with no enemy (practice) the turn shown last comes back.
    PatterDrawerNew* d = drawer();
    DrawThis(d && d->enemy ? d->enemy->GetCurrentPattern() : _pattern);
}

// ---------------------------------------------------------------- judged codes

void PatternsSpawner::grid_done(int n) {
    // A fast trace: the countdown about to start stops the show, and the codes it has not
    // reached would never be drawn. Draw them now, whole, so the player can read them.
    if (n < 3 && static_cast<int>(_pattern.size()) > n) draw_unshown_grids();
    DrawPattern* d = grid_drawing(n);
    if (n == 3) {
        if (d) d->Green_Me();
        if (d && d->DonePanel) d->DonePanel->set_active(true);
    } else {
        if (d && d->DonePanel) d->DonePanel->set_active(true);
        if (d) d->Green_Me();
    }
    // An "idle" left pending by an earlier reset would otherwise compete with "correct".
    if (AnimationController* c = grid_controller(n)) {
        c->reset_trigger("idle");
        c->set_trigger("correct");
    }
    // n counts from 1, so _pattern[n] is the code after the one just done. Its time is one second
    // per character: a next code of four characters gets 4. The last grid starts no new countdown.
    if (n < 3 && static_cast<int>(_pattern.size()) > n) {
        if (DrawPattern* next = grid_drawing(n + 1)) next->Activate_Me();
        Timer(static_cast<float>(_pattern[static_cast<std::size_t>(n)].size()));
    }
}

void PatternsSpawner::Grid_1_Done() {
    grid_done(1);
}
void PatternsSpawner::Grid_2_Done() {
    grid_done(2);
}
void PatternsSpawner::Grid_3_Done() {
    grid_done(3);
}

// The reset waits so that the error look can be seen first. A call to Timer or Disable_Timer
// during that pause cancels it, as both stop all sequences.
void PatternsSpawner::grid_error(int n) {
    fire(grid_controller(n), "error");
    start_sequence(Reset());
}

void PatternsSpawner::Grid_1_Error() {
    grid_error(1);
}
void PatternsSpawner::Grid_2_Error() {
    grid_error(2);
}
void PatternsSpawner::Grid_3_Error() {
    grid_error(3);
}

engine::Sequence PatternsSpawner::Reset() {
    co_await engine::wait(kErrorPause);
    Reset_All();
}

void PatternsSpawner::reset_grid(int n) {
    SceneObject* g = grid(n);
    if (!g) return;
    DrawPattern* d = grid_drawing(n);
    if (d) d->Disable_Me();
    if (d && d->DonePanel) d->DonePanel->set_active(false);
    if (g->transform().child_count() > 0)
        fire(g->transform().child(0).object().get_component<AnimationController>(), "hide");
    // The reference is cleared along with the object, so a later reset does not destroy the same
    // trail twice.
    if (d && d->currentTrail) {
        scene().destroy(d->currentTrail->object());
        d->currentTrail.reset();
    }
    fire(grid_controller(n), "idle");
    if (d && d->Arrow) d->Arrow->set_active(false);
    if (d && d->StartMark) d->StartMark->set_active(false);
}

// Raising the serial first ends a show still under way. _pattern is kept, because Hide and
// ShowPatternAgain read it afterwards.
void PatternsSpawner::Reset_All() {
    ++show_serial_;
    if (ui_Background)
        if (auto* c = ui_Background->get_component<AnimationController>()) {
            // A "show" not yet consumed must not play over the error look.
            c->reset_trigger("show");
            c->set_trigger("error");
        }
    const int n = static_cast<int>(_pattern.size());
    // Grid 1 is reset even when no turn was opened; the others only if the turn used them.
    reset_grid(1);
    if (n > 1) reset_grid(2);
    if (n > 2) reset_grid(3);
}

// Hide begins with a pause, so the reset below is done before any grid is put away.
void PatternsSpawner::All_Pattern_Done() {
    start_sequence(Hide());
    Reset_All();
}

engine::Sequence PatternsSpawner::Hide() {
    co_await engine::wait(kHidePause);
    const int n = static_cast<int>(_pattern.size());
    for (int i = 1; i <= 3; ++i) {
        // Grid 1 is put away in any case, the others up to the number of codes: with two codes the
        // loop ends at i = 3.
        if (i > 1 && n < i) break;
        SceneObject* g = grid(i);
        if (!g) continue;
        if (DrawPattern* d = grid_drawing(i)) {
            if (d->Arrow) d->Arrow->set_active(false);
            if (d->StartMark) d->StartMark->set_active(false);
        }
        if (g->transform().child_count() > 0) g->transform().child(0).set_local_scale({0, 1, 1});
        g->set_active(false);
    }
    if (ui_Background) fire(ui_Background->get_component<AnimationController>(), "hide");
}

// ---------------------------------------------------------------- countdown

void PatternsSpawner::Timer(float time) {
    // The stop comes before the start, or it would end the new countdown too. Without it an older
    // countdown would go on moving the bar and report a time-out of its own.
    if (timer) timer->set_active(true);
    if (timer_progress_bar) timer_progress_bar->transform().set_local_scale({1, 1, 1});
    stop_all_sequences();
    start_sequence(TimerCountDown(time));
}

// The countdown for the first code. Unlike Timer it stops nothing, so a show still running goes on
// to its later grids. With no codes the full bar appears but does not run.
void PatternsSpawner::TimerFirst() {
    if (timer) timer->set_active(true);
    if (timer_progress_bar) timer_progress_bar->transform().set_local_scale({1, 1, 1});
    if (!_pattern.empty()) start_sequence(TimerCountDown(static_cast<float>(_pattern[0].size())));
}

// Stops more than the countdown: a waiting show, reset or hide ends as well, so start those after
// this call.
void PatternsSpawner::Disable_Timer() {
    if (timer) timer->set_active(false);
    stop_all_sequences();
}

// speed is the duration in seconds, not a rate. At t = 1 of 4 the share is 0.25 and the bar stands
// at 0.75. A duration of 0 gives a share of 1 without dividing, and the bar is empty at once.
// While delta_time is 0 the countdown holds.
engine::Sequence PatternsSpawner::TimerCountDown(float speed) {
    float t = 0;
    do {
        const float share = speed > 0 ? std::clamp(t / speed, 0.0f, 1.0f) : 1.0f;
        if (timer_progress_bar) timer_progress_bar->transform().set_local_scale({1 - share, 1, 1});
        t += scene().time.delta_time;
        co_await engine::next_frame();
    } while (t <= speed);
    if (timer_progress_bar) timer_progress_bar->transform().set_local_scale({0, 1, 1});
    anim_timesup();
}

// Also registered as an operation, so it can run without a countdown. The notice is optional; the
// miss itself is left to the draw area's Time_Out.
void PatternsSpawner::anim_timesup() {
    if (timesup_notice) timesup_notice->Show();
    if (PatterDrawerNew* d = drawer()) d->Time_Out();
}

void PatternsSpawner::Restart() {
    scene().load_scene(0);
}

// Each distinct text is logged once, since drawer() may be asked again and again while the draw
// area is absent.
void PatternsSpawner::report_missing(const std::string& what) {
    if (std::find(reported_.begin(), reported_.end(), what) != reported_.end()) return;
    reported_.push_back(what);
    engine::log_error(object().path() + ": PatternsSpawner has no " + what);
}
