/*
 * Draws one random number at start and passes it to the animation controller beside it as
 * "Offset".
 */
#include "presentation/FireOffset.hpp"

#include "engine/animation.hpp"
#include "engine/log.hpp"

void FireOffset::start() {
    auto* anim = get_component<engine::AnimationController>();
    if (!anim) {
        engine::log_error("FireOffset on \"" + object().name() + "\": no animation controller");
        return;
    }
    anim->set_float("Offset", scene().random.range(0.0f, 1.0f));
}
