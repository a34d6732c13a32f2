// The command-line build that runs under Node.js (campaigns, checks, headless runs) has no
// window and no offscreen picture: those runs say so instead of starting.

#include "app/frontends.hpp"

#include <cstdio>

namespace app {

namespace {

int unavailable(const char* what) {
    std::fprintf(stderr,
                 "traceblade: this build has no %s; use --headless, --campaign or "
                 "--check-content\n",
                 what);
    return 2;
}

}  // namespace

int run_offscreen(const Options&, Session&) {
    return unavailable("offscreen pictures");
}

int run_window(const Options&) {
    return unavailable("window");
}

bool shows_windows(std::string_view) {
    return false;
}

}  // namespace app
