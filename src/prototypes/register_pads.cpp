#include "prototypes/register.hpp"

namespace prototypes {

void register_pads(engine::ComponentRegistry&) {}

}  // namespace prototypes
