#pragma once
// The motion of the interface's small animations: while its object's controller is in one of
// the listed states, the object's scale follows that state's curve over the clip.

#include <string>
#include <vector>

#include "engine/math.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"

class UiPulse : public engine::Component {
public:
    enum class Curve {
        Bump,    // 1 -> 1 + amount -> 1
        GrowIn,  // 1 - amount -> 1
        FoldX,   // folds to nothing along x and stays folded
        FadeIn,  // the `fade` group from clear to opaque; the scale is left alone
    };
    struct Entry {
        std::string state;
        Curve curve = Curve::Bump;
        float amount = 0.2f;
    };
    std::vector<Entry> entries;
    // Faded by FadeIn entries. Grids fade rather than scale: their lines are drawn in world
    // space from the dots' positions, and a scaled grid would leave them off the dots.
    engine::Ref<engine::UiGroup> fade;

    void update() override;

private:
    bool moved_ = false;
};

// Fades a panel in on "show", out on "hide" (and keeps it hidden), by its group alpha.
class PanelFade : public engine::Component {
public:
    void update() override;
};
