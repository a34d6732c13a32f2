#include "combat/PlayerMovementNew.hpp"

// The advance comes with the encounters; the fighters call into it already.
void PlayerMovementNew::FinishedAttacking() {}
void PlayerMovementNew::SetDistance() {}
void PlayerMovementNew::EnemyTurntoAttack() {}
void PlayerMovementNew::anim_ignore_collision() {}
void PlayerMovementNew::anim_restore_collision() {}
