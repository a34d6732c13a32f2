#pragma once
#include "app/options.hpp"

namespace app {

// Runs the game with the given options; returns the process exit code.
int run(const Options& options);

}  // namespace app
