#pragma once
#include "app/options.hpp"
#include "app/session.hpp"

namespace app {

// Frame N of a fixed-delta run painted offscreen to options.screenshot.
int run_offscreen(const Options& options, Session& session);
// The desktop window with live (or scripted) input, sound and the pause overlay.
int run_window(const Options& options);

}  // namespace app
