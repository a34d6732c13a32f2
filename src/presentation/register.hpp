#pragma once
// The presentation components a data file may name, with their fields.

#include "engine/data.hpp"

namespace presentation {
void register_components(engine::ComponentRegistry& registry);
}
