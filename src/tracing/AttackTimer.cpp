#include "tracing/AttackTimer.hpp"

#include "tracing/PatterDrawerNew.hpp"

AttackTimer::AttackTimer() {
    register_operation("anim_timesup", [this] { anim_timesup(); });
}

void AttackTimer::anim_timesup() {
    if (!p) return;
    p->Bad_Pattern();
    p->Resetlist();
    p->DestroyCurrentTrail();
    p->can_swipe_now = true;
    p->DestroyCursorTrail();
}
