#pragma once
// Global slow motion. It asks the scene's time-scale owner like the pause does, so a pause
// taken during slow motion resumes into slow motion, and slow motion ending during a pause
// leaves the game paused.

#include "engine/scene.hpp"

class TimeManager : public engine::Component {
public:
    // Its request to the scene's time-scale owner.
    static constexpr const char* kSlowMotionRequest = "slow motion";

    float slowdownFactor = 0.05f;  // the time scale while slow motion lasts
    float slowdownLength = 2;      // kept for the scene; slow motion lasts until stopped

    TimeManager();
    // A fresh time manager ends any slow motion left over (and its shrunk step); a pause stays.
    void start() override;
    // Slows time to `slowdownFactor` until StopSlowMotion, with the physics step shrunk alike.
    void DoSlowmotion();
    // Back to normal speed, with the normal physics step.
    void StopSlowMotion();
};
