#pragma once
// The brush pad's switch: a click turns the brush's painting on or off, and the button shows
// which it is.

#include "engine/handle.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"

class Draw;

class PaintButton : public engine::Component {
public:
    engine::Ref<Draw> draw;
    engine::Ref<engine::UiText> label;

    void start() override;
    void late_update() override;

    void Toggle();
};
