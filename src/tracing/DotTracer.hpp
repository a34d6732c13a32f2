#pragma once
// What every draw area shares: following the primary finger over nine dots, the long-travel
// rule, take-backs, the next-dot hint, the two trails, and judging a finished trace into a
// right or a wrong one. The fight's and the menu's draw areas differ only in what they do
// around a first dot and with a verdict, given by the hooks below.

#include <array>
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/handle.hpp"
#include "engine/scene.hpp"
#include "engine/sequence.hpp"
#include "engine/templates.hpp"
#include "engine/ui.hpp"

namespace tracing {

class DotTracer : public engine::Component {
public:
    std::vector<int> CurrentPattern;
    std::string currentpattern;
    std::string made_pattern;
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
    engine::Ref<engine::SceneObject> Player;
    bool can_swipe_now = true;
    engine::Ref<engine::UiRect> NextDot_to_Touch;
    int _pos = 0;

    DotTracer();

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
    virtual void Good_Pattern() = 0;
    virtual void Bad_Pattern() = 0;

    // Read-only views for the look and for tests; the points are in the draw area's space.
    const std::vector<engine::Vec3>& trail_points() const { return points; }
    const std::vector<engine::Vec3>& cursor_trail_points() const { return cursor_points; }
    engine::TrailLine* current_trail() const { return currentTrail.get(); }
    engine::TrailLine* cursor_trail() const { return cursorTrail.get(); }
    const std::string& last_dot() const { return last_selected_dot; }

protected:
    // The finished trace: two dots or more are judged (the gate closes, Good_Pattern or
    // Bad_Pattern, the judged look, the reset 0.38 s later); a single dot is dropped.
    void judge_trace();
    // The draw area's own judging, called when the finger lifts with a trace.
    virtual void judge() = 0;
    // Around a first dot: before its impact haptic, after it, and once the hint has moved on.
    virtual void before_first_haptic() {}
    virtual void after_first_haptic() {}
    virtual void after_first_dot() {}
    // A trace too short to judge was dropped (a lift after one dot, or a pause under the
    // finger).
    virtual void on_dropped_trace() {}
    // Whether the reset after a judged trace lets the finger trace again.
    virtual bool reopens_after_reset() const { return true; }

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

    bool first_level() const;
    void set_pop_pitch(float pitch);

private:
    void hint_step();
    // Every hint ring back to its rest size and colour.
    void clear_hint();
    // The ring of `dot` grows to the hint size.
    void hint_ring(int dot);
    // The rings last seen at their rest size, and not hinted since.
    std::array<engine::Ref<engine::UiRect>, 9> at_rest_;
    static void set_ring_colour(engine::UiRect& ring, engine::Color colour);
    // The finger's world point at the camera depth of `depth_of` (a dot of the trace).
    engine::Vec3 finger_world_point(const engine::Vec3& depth_of) const;
    // The trails' points live in the draw area's own space (see create_line).
    engine::Vec3 on_area(const engine::Vec3& world) const;
    engine::Vec3 finger_on_area(const engine::Vec3& depth_of) const;
    engine::TrailLine* create_line(const engine::Template& t);
    void play_pop(float pitch_step_before, float pitch_step_after);

    std::vector<engine::Vec3> points;
    std::vector<engine::Vec3> cursor_points;
    engine::Ref<engine::TrailLine> currentTrail;
    engine::Ref<engine::TrailLine> cursorTrail;
    std::string last_selected_dot;
};

}  // namespace tracing
