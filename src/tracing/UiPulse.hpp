#pragma once
// The motion of the interface's small animations: while its object's controller is in one of
// the listed states, the object's scale follows that state's curve over the clip.
// They run after the animation step, so a state entered in a frame shows in that frame.

#include <string>
#include <vector>

#include "engine/animation.hpp"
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
    // space from the dots' positions, and a scaled grid would leave them off the dots. Outside
    // a FadeIn state the group is left as others set it (a grid waits unseen for its show).
    engine::Ref<engine::UiGroup> fade;

    void late_update() override;

private:
    bool moved_ = false;
    bool fading_ = false;
};

// A flash that tells a verdict at a glance: while `source` is in one of the listed states, the
// object's group shows the entry's colour on its image, fading out over the clip, with a pop
// (scale) or a shake (sideways jolts). Invisible otherwise. Used as an overlay beside what it
// marks, so the marked grid's world-space lines stay on their dots.
class UiStateFlash : public engine::Component {
public:
    struct Entry {
        std::string state;
        engine::Color color;
        float pop = 0;    // extra scale at the peak
        float shake = 0;  // canvas pixels of the sideways jolt
    };
    engine::Ref<engine::AnimationController> source;
    std::vector<Entry> entries;

    void start() override;
    void late_update() override;

private:
    engine::Vec3 rest_{};
    bool rest_known_ = false;
};

// Fades a panel in on "show", out on "hide" (and keeps it hidden), by its group alpha.
class PanelFade : public engine::Component {
public:
    void late_update() override;
};

// A short notice (a label or badge) that pops in when shown and hides itself after `seconds`
// of game time; it holds through a pause.
class TimedNotice : public engine::Component {
public:
    float seconds = 0.9f;
    void Show();
    void update() override;

private:
    float left_ = 0;
};

// The countdown bar warns before it runs out: amber while time is ample, red and pulsing in
// its last third. Reads the bar's own horizontal scale, the share of time left.
class CountdownWarning : public engine::Component {
public:
    engine::Color ample;
    engine::Color late;
    void late_update() override;
};
