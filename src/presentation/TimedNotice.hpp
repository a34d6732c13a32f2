#pragma once
// A short notice (a label or a badge) that pops in when shown and hides itself after `seconds`
// of game time; it holds through a pause.

#include "engine/scene.hpp"

class TimedNotice : public engine::Component {
public:
    float seconds = 0.9f;
    void Show();
    void update() override;

private:
    float left_ = 0;
};
