#pragma once
// The front ends a run goes to. Each executable links its own: the window's program (SDL) has
// the real window; the command's program, which links no window library, starts the window's
// program in its place (window_launch.cpp); the Node.js build has neither (web/no_window.cpp).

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

// The window's program, beside the command's own: "traceblade-window".
inline constexpr const char* kWindowProgram = "traceblade-window";

}  // namespace app
