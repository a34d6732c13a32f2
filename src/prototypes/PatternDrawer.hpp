#pragma once
// The dot pad: dots under the held pointer are picked by raycasting an interface canvas and
// joined by a trail; a straight move over a middle dot takes it on the way (or is refused when
// that dot is taken already), and everything clears when the pointer lets go. No codes, sounds
// or judging.

#include <array>
#include <string>
#include <vector>

#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/handle.hpp"
#include "engine/scene.hpp"
#include "engine/templates.hpp"
#include "engine/ui.hpp"

class PatternDrawer : public engine::Component {
public:
    engine::Ref<engine::SceneObject> ui_canvas;
    std::vector<engine::Ref<engine::SceneObject>> Clicked_Dots;
    std::array<engine::Ref<engine::SceneObject>, 9> Dots;

    // Set when the scene is built.
    engine::Template trailPrefab;   // the trail through the picked dots
    engine::Template trailPrefab2;  // the cursor trail from the last dot to the pointer
    engine::Ref<engine::Camera> trail_Cam;
    float distanceFromCamera = 1;

    PatternDrawer();

    void start() override;
    void update() override;
    void on_disable() override;

    void Resetlist();
    bool Check_long_travels(engine::SceneObject& dot);
    void Animate_Dot(engine::SceneObject& g, engine::Color color);

    // Read-only views for tests and the look.
    const std::vector<engine::Vec3>& trail_points() const { return points; }
    const std::vector<engine::Vec3>& cursor_trail_points() const { return cursor_points; }
    engine::TrailLine* current_trail() const { return currentTrail.get(); }
    engine::TrailLine* cursor_trail() const { return cursorTrail.get(); }
    const std::string& last_dot() const { return last_selected_dot; }

private:
    void pick_dots();
    void AddPoint(engine::SceneObject& dot);
    void UpdateTrailPoints();
    void UpdateCursorTrailPoints();
    void CreateCurrentTrail();
    void CreateCursorTrail();
    void DestroyCurrentTrail();
    void DestroyCursorTrail();
    engine::Vec3 pointer_point(float z) const;
    engine::TrailLine* create_line(const engine::Template& t);

    engine::Ref<engine::Canvas> ui_raycaster;
    engine::PointerEvent click_data;
    std::vector<engine::UiGraphic*> click_results;  // filled and emptied within one raycast
    std::vector<engine::Vec3> points;
    std::vector<engine::Vec3> cursor_points;
    engine::Ref<engine::TrailLine> currentTrail;
    engine::Ref<engine::TrailLine> cursorTrail;
    std::string last_selected_dot;
};
