#pragma once
// Free-hand ink: every press copies the stored template "Line" and appends the pointer's
// viewport point to it each frame until the press ends. Finished lines stay.

#include "engine/scene.hpp"
#include "engine/sequence.hpp"

class TouchDraw : public engine::Component {
public:
    TouchDraw();

    void update() override;
    void FinishLine();

    bool is_drawing() const { return drawing; }

private:
    engine::Sequence draw_line();

    // One drawing sequence at most runs, and it is this component's only one.
    bool drawing = false;
    bool reported_ = false;  // a missing "Line" is told once
};
