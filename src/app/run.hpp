#pragma once
#include <string>
#include <vector>

#include "app/options.hpp"

namespace app {

// Runs the game with the given options; returns the process exit code.
int run(const Options& options);

// The executable's entry: parses the arguments (after the program name) and runs them. A
// malformed command line prints one line per fault on standard error and returns 2.
int run_command_line(const std::vector<std::string>& args);

// The arguments of the run_command_line() under way (empty outside one): what the window's
// program is started with.
const std::vector<std::string>& command_line_arguments();

}  // namespace app
