#pragma once
// A piece of the interface that steps aside while any of some others is shown: the enemy slots
// share the ground strip with the first level's hints, and a lesson is read in full.

#include <vector>

#include "engine/scene.hpp"

class MakesWayFor : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> others;
    void late_update() override;
};
