/*
 * Hands the arguments after the program's name to run_command_line().
 */
#include <string>
#include <vector>

#include "app/run.hpp"

int main(int argc, char** argv) {
    return app::run_command_line(std::vector<std::string>(argv + 1, argv + argc));
}
