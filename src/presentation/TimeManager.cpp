#include "presentation/TimeManager.hpp"

#include "engine/log.hpp"

namespace {

constexpr float kNormalFixedStep = 0.02f;

}  // namespace

TimeManager::TimeManager() {
    register_operation("DoSlowmotion", [this] { DoSlowmotion(); });
    register_operation("StopSlowMotion", [this] { StopSlowMotion(); });
}

void TimeManager::start() {
    engine::Scene& s = scene();
    if (s.time_owner.holds(kSlowMotionRequest)) s.time.fixed_delta_time = kNormalFixedStep;
    s.time_owner.release(kSlowMotionRequest);
}

void TimeManager::DoSlowmotion() {
    engine::log("SSSSTART SLOW MOTION!!!!");
    engine::Scene& s = scene();
    // A factor the owner refuses (it says why) leaves both the scale and the step as they are.
    if (!s.time_owner.hold(kSlowMotionRequest, slowdownFactor)) return;
    // The physics step shrinks with the scale so physics keeps its steps per real second.
    s.time.fixed_delta_time = slowdownFactor * kNormalFixedStep;
}

void TimeManager::StopSlowMotion() {
    engine::log("STOP SLOW MOTION!!!!");
    engine::Scene& s = scene();
    s.time_owner.release(kSlowMotionRequest);
    // The shrunk step at full speed would need twenty times the steps a frame, more than a
    // frame runs, and physics would crawl: the normal step comes back with the normal speed.
    s.time.fixed_delta_time = kNormalFixedStep;
}
