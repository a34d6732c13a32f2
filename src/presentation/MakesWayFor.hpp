#pragma once
// A piece of the interface that steps aside while any of some others is shown: the enemy slots
// share the ground strip with the first level's hints, and a lesson is read in full.

#include <cstdint>
#include <vector>

#include "engine/scene.hpp"

namespace engine {
class UiGroup;
}

class MakesWayFor : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> others;
    void late_update() override;

private:
    engine::UiGroup* group();
    engine::UiGroup* group_ = nullptr;
    std::uint64_t group_version_ = 0;  // the structure version group_ was found at
};
