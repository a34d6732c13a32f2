#include "prototypes/register.hpp"

namespace prototypes {

void register_crowd(engine::ComponentRegistry&) {}

}  // namespace prototypes
