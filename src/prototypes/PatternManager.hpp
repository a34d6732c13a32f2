#pragma once
// The world-space dot tapper: a physics ray from a camera through the pointer marks the dot it
// hits red, and a line runs from that dot to the pointer while the press lasts.

#include <cstdint>
#include <vector>

#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/handle.hpp"
#include "engine/physics.hpp"
#include "engine/scene.hpp"
#include "engine/templates.hpp"

class PatternManager : public engine::Component {
public:
    std::uint32_t mask = engine::kAllLayers;

    // Set when the scene is built.
    engine::Template trailPrefab;
    engine::Ref<engine::Camera> Cam;
    engine::Ref<engine::Camera> trail_Cam;
    float distanceFromCamera = 1;

    void update() override;
    void on_disable() override;

    const std::vector<engine::Vec3>& trail_points() const { return points; }
    engine::TrailLine* current_trail() const { return currentTrail.get(); }

private:
    void AddPoint(engine::SceneObject& dot);
    void CreateCurrentTrail();
    void DestroyCurrentTrail();
    engine::Vec3 on_trail_plane(engine::Vec3 world) const;
    engine::Vec3 pointer_point(float z) const;

    engine::Ref<engine::TrailLine> currentTrail;
    std::vector<engine::Vec3> points;
};
