#pragma once
// A constant spin about the object's own axes: `eulerAngles` degrees per second, times `speed`.

#include "engine/math.hpp"
#include "engine/scene.hpp"

class Rotate : public engine::Component {
public:
    float speed = 0;
    engine::Vec3 eulerAngles{};

    void update() override;
};
