#pragma once
// Ends the turn of its draw area when a timer animation runs out (an animation event).

#include "engine/scene.hpp"

class PatterDrawerNew;

class AttackTimer : public engine::Component {
public:
    engine::Ref<PatterDrawerNew> p;

    AttackTimer();

    void anim_timesup();
};
