#pragma once
// The tracing components a data file may name, with their fields.

#include "engine/data.hpp"

namespace tracing {
void register_components(engine::ComponentRegistry& registry);
}
