#pragma once
// Practice: shows the given codes as an encounter would and, since no enemy answers, brings the
// dot panel back a second after it was put away, so turn follows turn.

#include <string>
#include <vector>

#include "engine/scene.hpp"

class PatternsSpawner;
class PatterDrawerNew;

class PracticeTurns : public engine::Component {
public:
    std::vector<std::string> codes;
    engine::Ref<PatternsSpawner> spawner;
    engine::Ref<PatterDrawerNew> drawer;
    engine::Ref<engine::SceneObject> placeholder;
    float answer_delay = 1.0f;

    void start() override;
    void update() override;

private:
    engine::Sequence Answer();
    bool was_away_ = false;
};
