#pragma once
// The crowd chase's hero: runs forward while the pointer is held; held by a crowd, it faces the
// closest of the crowd's enemies and strikes at every tap.

#include <string>
#include <vector>

#include "core/navigation.hpp"
#include "engine/physics.hpp"
#include "engine/scene.hpp"
#include "engine/sequence.hpp"

class PlayerMovement : public engine::Component {
public:
    static constexpr float kKatanaSeconds = 0.5f;

    float run_speed = 0;

private:
    float speed = 0;

public:
    // The attack chosen last, read by the crowd's enemies; kept across crowds and loads.
    static std::string attack_name;
    engine::Ref<engine::Collider> Katana;
    bool running = true;
    engine::Ref<engine::SceneObject> Closest_Enemy;
    std::vector<engine::Ref<engine::SceneObject>> Current_Enemies;

    PlayerMovement();
    void start() override;
    void update() override;

    void Attack();
    void Enable_Katana();
    void Disable_Katana();
    void anim_katana_sound();
    void anim_medium_attack_sound();
    void anim_short_attack_sound();
    void StopRunning(const std::vector<engine::Ref<core::NavAgent>>& enemies);
    void RemoveEnemy(engine::SceneObject* dead_enemy);

    float current_speed() const { return speed; }

private:
    void choose_closest_enemy();
    engine::Sequence katana_window();
};
