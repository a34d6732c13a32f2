#pragma once
// An interface dot that fades its own colour toward a target the pointer picks: green under
// the pointer, red once it leaves, blue when clicked, magenta while dragged on.

#include "engine/handle.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"

class Dot : public engine::Component {
public:
    void on_create() override;
    void update() override;

    // The pointer events of its own image.
    void OnPointerEnter();
    void OnPointerExit();
    void OnPointerClick();
    void OnDrag();

    engine::Color target_color() const { return target; }

private:
    engine::Ref<engine::UiImage> sprite;
    engine::Color target{1, 0, 0, 1};
};
