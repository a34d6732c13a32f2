#pragma once
// The combat components a level file may name, with their fields.

#include "engine/data.hpp"

namespace combat {
void register_components(engine::ComponentRegistry& registry);
}
