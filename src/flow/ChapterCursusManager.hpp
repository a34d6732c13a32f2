#pragma once
// The chapter's progress track on the hub, marking the level being played. The flow manager
// sets it at start-up; the track's look comes with the tracks themselves.

#include "engine/scene.hpp"

class ChapterCursusManager : public engine::Component {
public:
    void SetCursus(int level);
    // The level marked last; 0 before any.
    int marked_level() const { return marked_; }

private:
    int marked_ = 0;
};
