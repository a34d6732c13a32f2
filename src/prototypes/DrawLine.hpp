#pragma once
// A free-hand line that starts only when the press lands on this object: the stroke follows the
// pointer on the plane z = 0 until the press ends, then the line is put away.

#include <string>
#include <vector>

#include "engine/effects.hpp"
#include "engine/handle.hpp"
#include "engine/scene.hpp"

class DrawLine : public engine::Component {
public:
    std::vector<engine::Vec3> pointsList;
    std::string mat;  // the material named in the scene; nothing reads it

    void on_create() override;
    void update() override;

    bool is_pressed() const { return isMousePressed; }
    engine::TrailLine* line() const { return line_.get(); }

private:
    engine::Vec3 pointer_on_plane() const;

    engine::Ref<engine::TrailLine> line_;
    bool isMousePressed = false;
    engine::Vec3 mousePos{};
    engine::Vec3 lastPos{};
};
