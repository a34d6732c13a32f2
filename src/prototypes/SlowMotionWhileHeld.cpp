/*
 * Compares the number of selected objects with last frame's: a rise from 0 starts slow motion, and
 * a fall from 1 to 0 stops it.
 */
#include "prototypes/SlowMotionWhileHeld.hpp"

#include "presentation/TimeManager.hpp"
#include "prototypes/LineManager.hpp"

void SlowMotionWhileHeld::late_update() {
    const auto* lines = get_component<LineManager>();
    auto* time = get_component<TimeManager>();
    if (!lines || !time) return;
    const std::size_t now = lines->Switchable_Objects.size();
    if (held_ == 0 && now > 0) time->DoSlowmotion();
    // A fall from 2 to 0 is passed over, since a swap ends the slow motion itself.
    if (held_ == 1 && now == 0) time->StopSlowMotion();
    held_ = now;
}
