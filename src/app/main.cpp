#include <cstdio>
#include <string>
#include <vector>

#include "app/options.hpp"
#include "app/run.hpp"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    auto options = app::parse_options(args, error);
    if (!options) {
        std::fprintf(stderr, "traceblade: %s\n", error.c_str());
        return 2;
    }
    return app::run(*options);
}
