#pragma once
#include <string>
#include <string_view>

#include "app/options.hpp"
#include "app/session.hpp"

namespace app {

// Frame N of a fixed-delta run painted offscreen to options.screenshot.
int run_offscreen(const Options& options, Session& session);
// The desktop window with live (or scripted) input and sound, paced to the display.
int run_window(const Options& options);

// Whether SDL's video driver of this name puts a window in front of someone. SDL falls back to
// drivers that run unseen (offscreen, dummy, evdev) when no display answers.
bool shows_windows(std::string_view video_driver);

}  // namespace app
