/*
 * Passes the anim_timesup operation on to p's Time_Out, if p is set.
 */
#include "tracing/AttackTimer.hpp"

#include "tracing/PatterDrawerNew.hpp"

AttackTimer::AttackTimer() {
    register_operation("anim_timesup", [this] { anim_timesup(); });
}

void AttackTimer::anim_timesup() {
    if (p) p->Time_Out();
}
