#pragma once
// The hero's fighting component. Its health and rage flag live here now; the strikes, hits and
// death that read and change them come with the fight.

#include "engine/scene.hpp"

class PlayerController : public engine::Component {
public:
    int hp = 100;
    bool rage = false;

    void start() override { hp = 100; }
};
