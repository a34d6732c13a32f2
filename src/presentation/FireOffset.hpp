#pragma once
// Starts a looping fire at a random point of its cycle, so fires side by side do not flicker in
// step. The fire's controller reads its float "Offset" as the loop's cycle offset.

#include "engine/scene.hpp"

class FireOffset : public engine::Component {
public:
    void start() override;
};
