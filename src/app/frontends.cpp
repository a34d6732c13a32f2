#include "app/frontends.hpp"

#include <cstdio>

namespace app {

int run_headless(const Options& options, Session& session);

int run_offscreen(const Options& options, Session& session) {
    (void)options;
    (void)session;
    std::fputs("traceblade: offscreen rendering is not available in this build\n", stderr);
    return 1;
}

int run_window(const Options& options) {
    (void)options;
    std::fputs("traceblade: the window is not available in this build\n", stderr);
    return 1;
}

}  // namespace app
