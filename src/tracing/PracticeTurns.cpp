#include "tracing/PracticeTurns.hpp"

#include "tracing/PatterDrawerNew.hpp"
#include "tracing/PatternsSpawner.hpp"

void PracticeTurns::start() {
    if (spawner) spawner->DrawThis(codes);
}

void PracticeTurns::update() {
    // The dot panel was put away (the turn ended): answer as an enemy would, a moment later.
    const bool away = placeholder && placeholder->active_self();
    if (away && !was_away_) start_sequence(Answer());
    was_away_ = away;
}

engine::Sequence PracticeTurns::Answer() {
    co_await engine::wait(answer_delay);
    if (drawer) drawer->Enable_DrawArea();
}
