#pragma once
// Slow motion while the teleport swap holds a character: beside LineManager and TimeManager,
// it starts slow motion when a press takes the first character and ends it when the press
// lets go of a single one; a swap ends it itself, on its first step.

#include "engine/scene.hpp"

class SlowMotionWhileHeld : public engine::Component {
public:
    // After LineManager's update, so it sees the selection this frame left.
    void late_update() override;

private:
    std::size_t held_ = 0;
};
