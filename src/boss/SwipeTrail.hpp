#pragma once
// A fading line behind the finger while the swipe duel lasts: each press starts a new line,
// and the line's tail is eaten away at a steady speed so only the last stretch shows.

#include <vector>

#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/scene.hpp"
#include "engine/templates.hpp"

class SwipeTrail : public engine::Component {
public:
    engine::Template trailPrefab;
    engine::Ref<engine::Camera> Cam;
    float clearSpeed = 1;          // world units per second taken off the tail
    float distanceFromCamera = 1;  // where the points lie in front of the camera

    void update() override;
    void on_disable() override;

    void DestroyCurrentTrail();

    // Oldest first, in this object's own space (it rides with the camera).
    const std::vector<engine::Vec3>& trail_points() const { return points; }
    engine::TrailLine* current_trail() const { return currentTrail.get(); }

private:
    void CreateCurrentTrail();
    void AddPoint();
    void UpdateTrailPoints();
    void ClearTrailPoints();

    engine::Ref<engine::TrailLine> currentTrail;
    std::vector<engine::Vec3> points;
};
