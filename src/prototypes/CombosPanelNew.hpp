#pragma once
// A panel of drawn lines: clears them when an interface control or an animation event asks.

#include "engine/scene.hpp"

class CombosPanelNew : public engine::Component {
public:
    engine::Ref<engine::SceneObject> parent;  // the lines are its children

    CombosPanelNew();
    void Delete_UILINES();
};
