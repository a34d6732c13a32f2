#pragma once
// The rage meter: five bars filled by fast correct traces; when it is full, rage mode starts a
// tenth of a second later.

#include <array>

#include "engine/scene.hpp"
#include "engine/sequence.hpp"

class PlayerHealthBar;

class RageManager : public engine::Component {
public:
    int number_of_rages = -1;
    std::array<engine::Ref<engine::SceneObject>, 5> rages_bars;
    engine::Ref<engine::SceneObject> FireRage;
    engine::Ref<engine::SceneObject> PlusAmount;
    engine::Ref<engine::SceneObject> ProgressBar;
    bool isRaging = false;
    engine::Ref<PlayerHealthBar> playerHealthBar;

    void start() override { number_of_rages = -1; }

    void AddOne();
    void AddTwo();
    void Chill();

private:
    engine::Sequence ActivateRage();
    void Rage();
    void fill_bar(int n);
    void show_fill(float share);
    void show_plus(const char* text);
};
