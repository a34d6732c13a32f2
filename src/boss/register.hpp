#pragma once
// The boss duel's components a data file may name, with their fields.

#include "engine/data.hpp"

namespace boss {
void register_components(engine::ComponentRegistry& registry);
}
