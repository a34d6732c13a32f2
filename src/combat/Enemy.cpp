#include "combat/Enemy.hpp"

std::vector<const std::vector<std::string>*> Enemy::groups() const {
    return {&Pattern1, &Pattern2, &Pattern3, &Pattern4, &Pattern5};
}

void Enemy::on_create() {
    int filled = 0;
    for (const auto* g : groups())
        if (!g->empty()) ++filled;
    hp = kHealthPerGroup * filled;
}

void Enemy::start() {
    _animator = get_component<engine::AnimationController>();
}

const std::vector<std::string>& Enemy::GetCurrentPattern() const {
    switch (Current_Pattern) {
        case 1:
            return Pattern2;
        case 2:
            return Pattern3;
        case 3:
            return Pattern4;
        case 4:
            return Pattern5;
        default:
            return Pattern1;
    }
}
