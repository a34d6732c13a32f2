#pragma once
// Beside an Enemy: the camera shakes its clips call, and the blink-out that removes the body at
// the end of a death clip.

#include "engine/scene.hpp"
#include "engine/sequence.hpp"

class EnemyController : public engine::Component {
public:
    static constexpr float kBlinkStep = 0.05f;

    EnemyController();

    void SmallShake_Camera();
    void Shake_Camera();
    void Anim_Blink();

    // Two off-on flickers of the first look on `owner` or beneath it, then `owner` is
    // destroyed. Run it on a component of `owner`, so the sequence ends with the object.
    static engine::Sequence blink_out(engine::SceneObject& owner);

private:
    void shake(const char* preset);
};
