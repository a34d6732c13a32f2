/*
 * Ties the names a data file may use to the members of the two duel components. The strings are
 * what the data is matched against, so renaming a C++ member must leave its string as it is.
 */
#include "boss/register.hpp"

#include "boss/SwipeDetector.hpp"
#include "boss/SwipeTrail.hpp"
#include "combat/PlayerHealthBar.hpp"
#include "flow/MainManager.hpp"
#include "tracing/PatterDrawerNew.hpp"

namespace boss {

void register_components(engine::ComponentRegistry& r) {
    // Lists the settable public members; the duel's running state stays private and out of reach
    // of data. A new setting needs its own line here, of the kind that fits its type.
    r.add<SwipeDetector>("SwipeDetector")
        .field("detectSwipeOnlyAfterRelease", &SwipeDetector::detectSwipeOnlyAfterRelease)
        .field("SWIPE_THRESHOLD", &SwipeDetector::SWIPE_THRESHOLD)
        .object_ref("Panel", &SwipeDetector::Panel)
        .template_field("PlusOnePrefab", &SwipeDetector::PlusOnePrefab)
        .object_ref("GettingBigger_Progressbar", &SwipeDetector::GettingBigger_Progressbar)
        .component_ref("Player", &SwipeDetector::Player)
        .component_ref("patterDrawer", &SwipeDetector::patterDrawer)
        .component_ref("mainManager", &SwipeDetector::mainManager)
        .component_ref("VFX", &SwipeDetector::VFX)
        .component_ref("VFX_completed", &SwipeDetector::VFX_completed)
        .object_ref("SwipeTuto", &SwipeDetector::SwipeTuto)
        .object_ref("BossDrawArea", &SwipeDetector::BossDrawArea)
        .component_ref("playerHealthBar", &SwipeDetector::playerHealthBar)
        .object_ref("LostReason", &SwipeDetector::LostReason)
        .field("speed", &SwipeDetector::speed)
        .field("reward", &SwipeDetector::reward);
    // clearSpeed counts per second, unlike the detector's speed, which counts per 1/60 s: a speed
    // of 0.002 drains 0.12 of the bar in a second.
    r.add<SwipeTrail>("SwipeTrail")
        .template_field("trailPrefab", &SwipeTrail::trailPrefab)
        .component_ref("Cam", &SwipeTrail::Cam)
        .field("clearSpeed", &SwipeTrail::clearSpeed)
        .field("distanceFromCamera", &SwipeTrail::distanceFromCamera);
}

}  // namespace boss
