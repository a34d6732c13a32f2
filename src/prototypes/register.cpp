/*
 * Fills one registry with the components of the pads, teleport and crowd modes.
 */
#include "prototypes/register.hpp"

namespace prototypes {

void register_components(engine::ComponentRegistry& registry) {
    register_pads(registry);
    register_teleport(registry);
    register_crowd(registry);
}

}  // namespace prototypes
