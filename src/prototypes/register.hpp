#pragma once
// The components of the earlier play modes a scene file may name, with their fields: the
// drawing pads, the teleport swap and the crowd chase, each registering its own.

#include "engine/data.hpp"

namespace prototypes {
void register_components(engine::ComponentRegistry& registry);

void register_pads(engine::ComponentRegistry& registry);
void register_teleport(engine::ComponentRegistry& registry);
void register_crowd(engine::ComponentRegistry& registry);
}  // namespace prototypes
