// Frame N of a fixed-delta run painted into a picture in memory and written as a PNG: no
// window library is needed.

#include <cstdio>
#include <string>

#include "app/dump.hpp"
#include "app/frontends.hpp"
#include "app/stop_signal.hpp"
#include "engine/log.hpp"
#include "render/draw_list.hpp"
#include "render/offscreen_backend.hpp"

namespace app {

int run_offscreen(const Options& o, Session& session) {
    render::OffscreenBackend target(o.size.w, o.size.h, o.safe_area);
    if (!target.ok()) {
        std::fputs("traceblade: offscreen rendering could not start: out of memory\n", stderr);
        return 1;
    }
    const render::Frame frame = target.frame();
    session.set_screen(frame);
    const std::uint64_t frames = o.frames.value_or(1);
    const float dt = session.loop().fixed_delta();
    for (std::uint64_t i = 0; i < frames && !session.quit_requested(); ++i) {
        if (const int signal = stop_signal()) return stopped_status(signal);  // no picture
        session.step(dt);
    }
    render::DrawList list;
    render::build_draw_list(session.scene(), list, frame);
    target.paint(list);
    // The rectangles of the very frame the picture shows.
    if (o.dump_ui) std::fputs(dump_ui(session.scene()).c_str(), stdout);
    std::string why;
    if (!target.save_png(o.screenshot, &why)) {
        engine::log_error("could not write " + o.screenshot + ": " + why);
        return 1;
    }
    // A note, not the output: standard output holds only what was asked for.
    std::fprintf(stderr, "traceblade: wrote %s (frame %llu)\n", o.screenshot.c_str(),
                 static_cast<unsigned long long>(frames));
    return 0;
}

}  // namespace app
