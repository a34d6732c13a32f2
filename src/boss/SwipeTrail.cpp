/*
 * Draws the line behind the finger from a list of points, oldest first. Each update() adds the
 * pointer's place while it is held, hands the list to the line and then trims the tail, so a trim
 * shows on the next frame. A line needs at least two points; with fewer it is destroyed.
 */
#include "boss/SwipeTrail.hpp"

#include <algorithm>

void SwipeTrail::update() {
    const engine::Input& input = scene().input;
    if (input.pointer_down()) {
        DestroyCurrentTrail();
        CreateCurrentTrail();
        AddPoint();
    }
    if (input.pointer_up()) DestroyCurrentTrail();
    // On the press frame this adds a second point if the pointer already counts as held; with only
    // one, UpdateTrailPoints() would destroy the new line.
    if (input.pointer_held()) AddPoint();
    UpdateTrailPoints();
    ClearTrailPoints();
}

void SwipeTrail::on_disable() {
    DestroyCurrentTrail();
}

void SwipeTrail::CreateCurrentTrail() {
    engine::SceneObject* line = engine::instantiate(scene(), trailPrefab, &transform(), true);
    currentTrail = line ? line->get_component<engine::TrailLine>() : nullptr;
    if (!currentTrail) return;
    // The line is drawn on the glass: its points are kept in this object's space, which rides
    // with the camera, so the framing's drift does not smear the line across the screen.
    line->transform().set_local_position({0, 0, 0});
    line->transform().set_local_rotation(engine::Quat::identity());
    currentTrail->use_world_space = false;
}

void SwipeTrail::AddPoint() {
    if (!Cam) return;
    const engine::Vec2 p = scene().input.pointer_position();
    const engine::Vec3 world = Cam->screen_to_world({p.x, p.y, distanceFromCamera});
    points.push_back(transform().world_matrix().inverse_affine().transform_point(world));
}

void SwipeTrail::UpdateTrailPoints() {
    if (currentTrail && points.size() >= 2) {
        currentTrail->set_positions(points);
    } else {
        DestroyCurrentTrail();
    }
}

void SwipeTrail::ClearTrailPoints() {
    // b is the length to eat this frame. With b = 0.5 and segments of 0.3 and 0.4, the first point
    // goes, leaving 0.2, and the next moves halfway along its segment. The newest point always
    // stays.
    float b = scene().time.delta_time * clearSpeed;
    while (b > 0 && points.size() > 1) {
        const float s = (points[1] - points[0]).length();
        if (b > s) {
            points.erase(points.begin());
        } else {
            const float f = s > 0 ? std::clamp(b / s, 0.0f, 1.0f) : 1.0f;
            points[0] = points[0] + (points[1] - points[0]) * f;
        }
        b -= s;
    }
}

void SwipeTrail::DestroyCurrentTrail() {
    if (!currentTrail) return;
    scene().destroy(currentTrail->object());
    currentTrail = nullptr;
    points.clear();
}
