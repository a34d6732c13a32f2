#pragma once
// The chapter track on the hub: one marker per level of the chapter, the won ones green with a
// tick, the current one blue and animated, with a skull on it at a boss level (5 and 10). The
// flow manager sets it once at start-up.

#include <cstdint>
#include <vector>

#include "engine/scene.hpp"

class ChapterCursusManager : public engine::Component {
public:
    // The markers of levels 1 to 10, each with an image, an animation controller and at least
    // two children with images: the inner dot, then the skull. A child named "Tick" is shown on
    // a won marker.
    std::vector<engine::Ref<engine::SceneObject>> Elements;

    void SetCursus(int level);
    void Blue(engine::SceneObject& a);
    void Green(engine::SceneObject& a);
    void Skull(engine::SceneObject& a, std::uint8_t opacity);

    // The level marked current last; 0 before any.
    int marked_level() const { return marked_; }

    // The first `won` levels of `chapter` are won: each marker but the current one is green
    // and shows its best stars (a child "Stars" holding "Star_1" to "Star_3"), and a tap on
    // it plays that level again without moving the stored progress.
    void ShowWon(int chapter, int won);
    // A tap on the marker of `level`: replays it if it is won and play has not started.
    void Replay(int level);
    int won_levels() const { return won_; }

private:
    int marked_ = 0;
    int chapter_ = 0;
    int won_ = 0;
};
