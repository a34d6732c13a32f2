#pragma once
// The game-flow components a data file may name, with their fields.

#include "engine/data.hpp"

namespace flow {
void register_components(engine::ComponentRegistry& registry);
}
