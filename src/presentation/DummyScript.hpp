#pragma once
// A placeholder that holds two controllers for a scene to point at; it does nothing itself.

#include "engine/animation.hpp"
#include "engine/scene.hpp"

class DummyScript : public engine::Component {
public:
    engine::Ref<engine::AnimationController> Player;
    engine::Ref<engine::AnimationController> Enemy;
};
