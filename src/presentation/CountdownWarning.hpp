#pragma once
// The countdown bar warns before it runs out: its own colour while time is ample, the late
// colour, pulsing faster towards the end, in its last third. Reads the bar's own horizontal
// scale, the share of time left.

#include "engine/math.hpp"
#include "engine/scene.hpp"

class CountdownWarning : public engine::Component {
public:
    engine::Color ample;
    engine::Color late;
    void late_update() override;
};
