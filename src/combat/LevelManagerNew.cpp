#include "combat/LevelManagerNew.hpp"

#include "flow/MainManager.hpp"
#include "flow/SlotManager.hpp"

// The enemy slots follow this roster: the levels the game plays carry it alone, not the older
// roster that once drove them.
void LevelManagerNew::start() {
    cam = engine::Camera::main(scene());
    if (!cam) return;
    if (auto* flow = cam->get_component<MainManager>()) flow->max_enemies = enemy_count();
    if (auto* slots = cam->get_component<SlotManager>())
        slots->Set_Slot(static_cast<int>(Enemies.size()));
}

void LevelManagerNew::EnemyDown(const engine::SceneObject& enemy) {
    const int n = static_cast<int>(Enemies.size());
    for (int i = 0; i < n; ++i)
        if (Enemies[static_cast<std::size_t>(i)].get() == &enemy) {
            if (auto* slots = cam ? cam->get_component<SlotManager>() : nullptr)
                slots->Animate_Slot(n - 1 - i);
            return;
        }
}
