#pragma once
// A brush that paints where the centre of a camera's view meets a surface, while painting is
// switched on: the pointer only says when a stroke starts and how long it goes on, the camera's
// motion draws it.

#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/handle.hpp"
#include "engine/scene.hpp"
#include "engine/templates.hpp"

class Draw : public engine::Component {
public:
    engine::Ref<engine::Camera> m_camera;
    engine::Template brush;
    bool isPainting = false;

    void update() override;

    engine::TrailLine* stroke() const { return line_.get(); }

private:
    std::optional<engine::Vec3> paint_point() const;

    engine::Ref<engine::TrailLine> line_;
    engine::Vec3 lastPos{};
};
