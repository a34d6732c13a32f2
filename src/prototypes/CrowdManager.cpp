#include "prototypes/CrowdManager.hpp"

#include <algorithm>

#include "engine/log.hpp"
#include "prototypes/PlayerMovement.hpp"

void CrowdManager::on_trigger_enter(engine::Collider& other) {
    if (!other.object().compare_tag("Player")) return;
    engine::SceneObject& hero = other.object();
    // Where the hero is now: the agents are sent once and not steered again.
    const engine::Vec3 there = hero.transform().position();
    for (const auto& a : Enemies)
        if (core::NavAgent* agent = a.get()) agent->set_destination(there);
    // The crowd engages only once.
    if (auto* own = get_component<engine::Collider>()) own->set_enabled(false);
    if (auto* movement = hero.get_component<PlayerMovement>())
        movement->StopRunning(Enemies);
    else
        engine::log_error("CrowdManager on \"" + object().name() + "\": \"" + hero.name() +
                          "\" has no PlayerMovement");
    player = engine::Ref<engine::SceneObject>(&hero);
}

void CrowdManager::RemoveEnemy(core::NavAgent* a) {
    auto it = std::find_if(Enemies.begin(), Enemies.end(),
                           [&](const engine::Ref<core::NavAgent>& e) { return e.get() == a; });
    if (it == Enemies.end()) return;
    Enemies.erase(it);
    if (!Enemies.empty()) return;
    // The hero stands until the next press starts it running.
    if (engine::SceneObject* hero = player.get())
        if (auto* movement = hero->get_component<PlayerMovement>()) movement->running = true;
}
