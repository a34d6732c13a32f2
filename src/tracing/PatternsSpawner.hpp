#pragma once
// The pattern prompt: shows the one to three codes of a turn, marks them done or failed as the
// draw area judges them, and runs the countdown that limits the time for a code.

#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"

class PatterDrawerNew;
class DrawPattern;
class TimedNotice;

class PatternsSpawner : public engine::Component {
public:
    engine::Ref<engine::UiRect> ui_Background;
    engine::Ref<engine::SceneObject> ui_Pattern1_grid;
    engine::Ref<engine::SceneObject> ui_Pattern2_grid;
    engine::Ref<engine::SceneObject> ui_Pattern3_grid;
    std::vector<std::string> _pattern;
    engine::Ref<engine::SceneObject> timer;
    engine::Ref<engine::UiRect> timer_progress_bar;
    engine::Ref<engine::SceneObject> tuto_1;
    engine::Ref<engine::SceneObject> tuto_2;
    engine::Ref<engine::SceneObject> tuto_3;
    // Shown when the countdown runs out, so a time-out reads as a miss of its own.
    engine::Ref<TimedNotice> timesup_notice;

    PatternsSpawner();

    void start() override;

    void DrawThis(const std::vector<std::string>& l);
    void Spawn_Pattern_1(const std::string& pattern1);
    void Spawn_Pattern_2(const std::string& pattern1, const std::string& pattern2);
    void Spawn_Pattern_3(const std::string& pattern1, const std::string& pattern2,
                         const std::string& pattern3);
    void ShowPatternAgain();
    void Grid_1_Done();
    void Grid_2_Done();
    void Grid_3_Done();
    void Grid_1_Error();
    void Grid_2_Error();
    void Grid_3_Error();
    void Reset_All();
    void All_Pattern_Done();
    void Timer(float time);
    void TimerFirst();
    void Disable_Timer();
    void anim_timesup();
    void Restart();

    // The tutorial hint of the current stage (level 1 of chapter 1 only).
    engine::SceneObject* tuto_hint(const std::string& stage) const;

private:
    engine::Sequence Show1();
    engine::Sequence Show2();
    engine::Sequence Show3();
    engine::Sequence Reset();
    engine::Sequence Hide();
    engine::Sequence TimerCountDown(float speed);

    PatterDrawerNew* drawer();
    engine::SceneObject* grid(int n) const;
    engine::AnimationController* grid_controller(int n) const;
    DrawPattern* grid_drawing(int n) const;
    void grid_done(int n);
    void grid_error(int n);
    void reset_grid(int n);
    void fire(engine::AnimationController* c, const char* trigger);
    void show_panel(float width);
    // The common part of Spawn_Pattern_1/2/3: the panel, the grids and the draw area's code.
    // The codes may be this prompt's own (a turn shown again).
    void open_turn(const std::string* const* codes, int n, float width);
    engine::Sequence ShowGrids(int count);
    // Draws at once, in their waiting look, the grids the show has not reached yet.
    void draw_unshown_grids();
    void report_missing(const std::string& what);

    engine::Ref<PatterDrawerNew> p;
    std::vector<std::string> reported_;
    int grids_shown_ = 0;  // grids of this turn whose show has begun
    // A show belongs to its turn: a new turn or a reset ends the one still running, which
    // would otherwise draw grids after they were reset.
    unsigned show_serial_ = 0;
};
