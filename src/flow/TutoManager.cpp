/*
 * Sets the shared tutorial stage when the player enters the volume.
 */
#include "flow/TutoManager.hpp"

void TutoManager::start() {
    tuto.clear();
}

void TutoManager::on_trigger_enter(engine::Collider& other) {
    if (other.object().tag() == "Player") tuto = _tuto;
}
