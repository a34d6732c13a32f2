#pragma once
// Lays its object over the main camera's view on the plane z = 0: the local unit square
// (0..1 across, 0..1 up) covers the picture whatever the screen's shape, so lines kept in
// viewport points under it land under the finger.

#include "engine/scene.hpp"

class ViewportPaper : public engine::Component {
public:
    void start() override { fit(); }
    void update() override { fit(); }

private:
    void fit();
};
