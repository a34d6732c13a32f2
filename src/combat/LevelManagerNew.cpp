#include "combat/LevelManagerNew.hpp"

#include "flow/MainManager.hpp"

void LevelManagerNew::start() {
    cam = engine::Camera::main(scene());
    if (!cam) return;
    if (auto* flow = cam->get_component<MainManager>()) flow->max_enemies = enemy_count();
}
