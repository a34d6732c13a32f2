#pragma once
// Applies the look an animation state declares to an interface object: scale, offset, group
// alpha and graphic colour over the state's clip. The object may follow its own controller or
// another one (`source`) as one of that controller's named parts.

#include <string>

#include "engine/animation.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"

namespace engine {

class UiLook : public Component {
public:
    Ref<AnimationController> source;  // empty: the controller on this object
    std::string part;                 // empty: the state's own look; else a named part
    Ref<UiGroup> group;               // faded by alpha curves; empty: the group on this object
    // The alpha shown while the current state's look leaves alpha out (0: seen only when a
    // state shows it, as a flash is).
    float rest_alpha = 1;
    // A group faded out lets the pointer through.
    bool fade_passes_pointer = true;

    void start() override;
    // After the animation step, so a state entered in a frame shows in that frame.
    void late_update() override;

private:
    void remember_rest();
    // The part of the controller's look this object shows (null when it shows none, or only
    // empty curves), and what it was found from.
    void find_part(const AnimationController& anim, AnimationController::LookKey key);
    const AnimationController* seen_controller_ = nullptr;
    AnimationController::LookKey seen_key_;
    std::string seen_part_;
    const PartLook* seen_look_ = nullptr;
    Ref<AnimationController> controller_;  // `source`, or the one on this object
    Ref<UiGraphic> graphic_;
    Vec3 rest_position_{};
    bool rest_known_ = false;
    bool moved_ = false;
};

}  // namespace engine
