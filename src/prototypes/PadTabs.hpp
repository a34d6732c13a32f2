#pragma once
// The pad scene's row of tab buttons: every pad reacts to the same pointer, so one tab at a
// time shows its pad's objects and hides the others. A clear button rebuilds the scene and
// comes back on the same tab.

#include <vector>

#include "engine/handle.hpp"
#include "engine/scene.hpp"

class PadTabs : public engine::Component {
public:
    std::vector<engine::Ref<engine::SceneObject>> tabs;  // the buttons, one per tab
    std::vector<engine::Ref<engine::SceneObject>> pads;  // the objects the tabs show
    std::vector<int> pad_tab;                            // which tab shows each of `pads`
    engine::Ref<engine::SceneObject> clear_button;
    int tab = 0;  // the tab shown first

    void start() override;

    void Select(int index);
    void Clear();
    int selected() const { return selected_; }

private:
    int selected_ = -1;
};

// What a clear keeps across the scene's rebuild: the tab that was open.
class PadMemory : public engine::Component {
public:
    int tab = 0;
};
