#pragma once
// A marker on the interface that sits under the pointer, so a player (or someone watching a
// recording) sees where the finger is. Its own controller's "Click" follows the press; the
// `parent` controller hides and shows it (Z hides, X shows).

#include "engine/animation.hpp"
#include "engine/scene.hpp"

class CursorQVD : public engine::Component {
public:
    engine::Ref<engine::AnimationController> parent;  // hides and shows the marker

    void start() override;
    void update() override;

private:
    engine::Ref<engine::AnimationController> anim;  // the marker's own
};
