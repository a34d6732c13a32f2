#include "prototypes/register.hpp"

namespace prototypes {

void register_teleport(engine::ComponentRegistry&) {}

}  // namespace prototypes
