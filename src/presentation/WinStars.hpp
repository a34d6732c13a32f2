#pragma once
// The stars of a win: the earned ones land one by one over their empty places on the win
// screen, each with a pop and a sparkle a little higher than the last. They start when the
// win screen shows, so a win called before its screen is up still shows them in full.

#include <vector>

#include "engine/scene.hpp"
#include "engine/sequence.hpp"

class WinStars : public engine::Component {
public:
    // The earned-star shapes, in order, inactive until they land.
    std::vector<engine::Ref<engine::SceneObject>> Stars;
    float first_delay = 0.35f;  // game seconds from the screen to the first star
    float between = 0.35f;      // from one star to the next
    float pop_seconds = 0.25f;  // how long a star's pop takes
    float pitch_step = 0.12f;   // the sparkle's rise per star

    void Show(int count);
    // The stars landed so far.
    int shown() const { return shown_; }

    void on_enable() override;
    void update() override;

private:
    void begin();
    engine::Sequence appear();

    int count_ = 0;
    int shown_ = 0;
    bool pending_ = false;
    std::vector<float> pop_age_;
};
