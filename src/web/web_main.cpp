// The browser front end: the page's animation frames drive one game frame at a time through
// the same per-frame driver as the desktop window; pointers, keys and the page's visibility
// come in through the functions below, which the page's script calls. Sound, haptics and the
// stored progress go through the page too (web_audio, web_haptics, web_store).

#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/live_frame.hpp"
#include "app/options.hpp"
#include "app/session.hpp"
#include "content/names.hpp"
#include "content/panels.hpp"
#include "engine/log.hpp"
#include "render/letterbox.hpp"
#include "render/raster.hpp"
#include "render/software_paint.hpp"
#include "tracing/DrawPattern.hpp"
#include "web/web_audio.hpp"
#include "web/web_haptics.hpp"
#include "web/web_store.hpp"
#include "web/webgl_painter.hpp"

namespace {

using Phase = app::PointerRouter::Phase;

// A software picture is at most this tall and scaled up by the page: painting every pixel of
// a phone's screen on the CPU would cost more than a frame.
constexpr int kSoftwareMostHeight = 960;

// The page's script, kept as written (the formatter would split its operators).
// clang-format off
// The page's canvas, sized by the game: the drawing buffer is what the picture is painted at.
EM_JS(void, page_set_canvas_size, (int width, int height), {
    const canvas = document.getElementById("game");
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
});

// Shows a software picture (RGBA bytes) on the canvas's 2D context.
EM_JS(void, page_put_pixels, (const void* rgba, int width, int height), {
    const canvas = document.getElementById("game");
    const ctx = canvas.getContext("2d");
    if (!ctx) return;
    const bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    ctx.putImageData(new ImageData(bytes, width, height), 0, 0);
});

// Marks the first painted frame on the page's timeline, for measuring the start.
EM_JS(void, page_mark_first_frame, (), { performance.mark("traceblade-first-frame"); });

EM_JS(void, page_report, (const char* line), {
    if (Module.onGameReport) Module.onGameReport(UTF8ToString(line));
});

// A problem, for the page to show the player as well (nobody reads a phone's console).
EM_JS(void, page_problem, (const char* line), {
    if (Module.onGameProblem) Module.onGameProblem(UTF8ToString(line));
});
// clang-format on

class PageLog : public engine::LogSink {
public:
    explicit PageLog(bool diagnostics) : diagnostics_(diagnostics) {}
    void write(std::string_view line) override {
        if (diagnostics_) say(line);
    }
    void write_notice(std::string_view line) override { say(line); }
    void write_error(std::string_view line) override {
        say(line);
        const std::string s(line);
        page_problem(s.c_str());
    }
    bool shows_errors() const override { return true; }

private:
    static void say(std::string_view line) {
        std::string s = "traceblade: ";
        s.append(line);
        std::fprintf(stderr, "%s\n", s.c_str());
    }
    bool diagnostics_;
};

struct WebGame {
    app::Options options;
    web::WebAudioOutput audio;
    web::WebHaptics haptics;
    web::WebStore store;
    app::Session session;
    app::LiveFrame live;
    app::PointerRouter pointers;
    // The page's own cut of the font, packed into the module's files.
    render::TextRaster text{render::FontSource::in_directory("/fonts")};
    std::unique_ptr<web::WebGlPainter> gl;
    std::vector<std::uint32_t> pixels;  // the software picture
    engine::Vec2 css{540, 960};         // the canvas's size on the page
    float pixel_ratio = 1;
    int width = 540, height = 960;  // the drawing buffer
    double last_ms = -1;
    bool shown = true;
    bool repaint = true;
    bool live_input = true;
    bool painted = false;
    // How long the latest frames took on the main thread, in ms, for measuring.
    std::array<double, 600> work_ms{};
    std::uint64_t frames_timed = 0;

    render::Frame frame_;
    // Making the cues' sound, one a frame once there is sound to hear (see make_a_cue).
    struct Cues {
        bool here = false;  // made on this thread: the page has no worker for them
        bool done = false;
        int made = 0;
        int arrived = 0;  // made by the page's worker
        double total_ms = 0, most_ms = 0;
    } cues;

    render::Letterbox letterbox() const {
        return render::Letterbox(css, {static_cast<float>(width), static_cast<float>(height)});
    }
    const render::Frame& frame() const { return frame_; }
    void fit() { session.set_screen(frame_); }
    // The page's size and safe-area insets in CSS pixels, and its device pixels per CSS pixel.
    void resize(float css_w, float css_h, float ratio, engine::SafeInsets insets = {}) {
        css = {std::max(css_w, 1.0f), std::max(css_h, 1.0f)};
        pixel_ratio = ratio > 0 ? ratio : 1;
        float w = std::round(css.x * pixel_ratio), h = std::round(css.y * pixel_ratio);
        if (!gl && h > kSoftwareMostHeight) {
            w = std::round(w * kSoftwareMostHeight / h);
            h = kSoftwareMostHeight;
        }
        width = std::max(1, static_cast<int>(w));
        height = std::max(1, static_cast<int>(h));
        page_set_canvas_size(width, height);
        const float sx = static_cast<float>(width) / css.x, sy = static_cast<float>(height) / css.y;
        frame_ = render::Frame::fit(
            {static_cast<float>(width), static_cast<float>(height)},
            {insets.top * sy, insets.right * sx, insets.bottom * sy, insets.left * sx});
        fit();
        repaint = true;
    }
    void paint() {
        const render::DrawList& list = live.picture();
        if (gl) {
            gl->paint(list, width, height);
            return;
        }
        pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
        render::PixelTarget target;
        target.pixels = pixels.data();
        target.width = width;
        target.height = height;
        target.pitch = width;
        // ImageData's byte order: red first.
        target.r_shift = 0;
        target.g_shift = 8;
        target.b_shift = 16;
        target.a_shift = 24;
        render::paint_software(list, target, text);
        page_put_pixels(pixels.data(), width, height);
    }
    void painted_once() {
        if (!std::exchange(painted, true)) page_mark_first_frame();
    }
    void frame_at(double now_ms) {
        float dt = session.loop().fixed_delta();
        if (last_ms >= 0 && live_input) dt = static_cast<float>((now_ms - last_ms) / 1000.0);
        last_ms = now_ms;
        fit();
        const bool whole = std::exchange(repaint, false);
        // A drawing buffer that is not kept between frames is always painted whole.
        if (live.step(session, frame(), dt, shown, whole)) {
            paint();
            painted_once();
        }
        make_a_cue();
    }
    // The desktop makes the cues on a thread beside the first frames; here each frame makes
    // one after its own work, so no frame waits for all of them, and a muted or silent page
    // makes none (a cue played before it is made is made as it is first heard).
    void make_a_cue() {
        // Normally the page's worker makes them; this is for a page that cannot start one.
        if (!cues.here || cues.done || !shown || audio.muted() || !audio.running()) return;
        const double start = emscripten_get_now();
        const std::string_view name = content::prepare_next_sound_cue();
        if (name.empty()) {
            cues.done = true;
            engine::log("sound cues: " + std::to_string(cues.made) + " made in " +
                        std::to_string(cues.total_ms) + " ms, the longest " +
                        std::to_string(cues.most_ms) + " ms");
            return;
        }
        const double ms = emscripten_get_now() - start;
        engine::log("sound cue " + std::string(name) + " made in " + std::to_string(ms) + " ms");
        ++cues.made;
        cues.total_ms += ms;
        cues.most_ms = std::max(cues.most_ms, ms);
    }
};

WebGame* g_game = nullptr;

EM_BOOL on_animation_frame(double now_ms, void*) {
    if (!g_game) return EM_FALSE;
    const double began = emscripten_get_now();
    g_game->frame_at(now_ms);
    g_game->work_ms[g_game->frames_timed++ % g_game->work_ms.size()] = emscripten_get_now() - began;
    return g_game->session.quit_requested() ? EM_FALSE : EM_TRUE;
}

// Only what a page address may choose: which level, the seed, the bot. Paths (content, data,
// logs, recordings) stay the page's own.
bool allowed_from_page(std::string_view arg) {
    for (std::string_view ok :
         {"--level", "--seed", "--autoplay", "--verbose", "--practice", "--prototype"})
        if (arg == ok ||
            (arg.size() > ok.size() && arg.substr(0, ok.size()) == ok && arg[ok.size()] == '='))
            return true;
    return !arg.starts_with("--");
}

}  // namespace

extern "C" {

// phase: 0 down, 1 move, 2 up, 3 cancel; kind: 0 mouse, 1 touch, 2 pen; x, y in CSS pixels of
// the canvas.
EMSCRIPTEN_KEEPALIVE void tb_pointer(int phase, int kind, double id, float x, float y) {
    if (!g_game || !g_game->live_input || phase < 0 || phase > 3) return;
    const auto p = static_cast<Phase>(phase);
    const engine::Vec2 at = g_game->letterbox().window_to_canvas({x, y});
    const auto event = kind == 0 ? g_game->pointers.mouse(p, at)
                                 : g_game->pointers.finger(p, static_cast<std::int64_t>(id), at);
    if (event) g_game->session.push_input(*event);
}

// A key by the same names the desktop gives ("Escape", "Space", "A").
EMSCRIPTEN_KEEPALIVE void tb_key(int down, const char* name) {
    if (!g_game || !g_game->live_input || !name) return;
    engine::InputEvent in;
    in.kind = down ? engine::InputEvent::Kind::KeyDown : engine::InputEvent::Kind::KeyUp;
    in.key = name;
    g_game->session.push_input(in);
}

// The tab hidden or the page losing focus pauses, as the desktop window does.
EMSCRIPTEN_KEEPALIVE void tb_background(int hidden) {
    if (!g_game) return;
    if (g_game->live_input) g_game->session.set_paused(true);
    if (hidden) g_game->shown = false;
}

EMSCRIPTEN_KEEPALIVE void tb_foreground() {
    if (!g_game) return;
    g_game->shown = true;
    g_game->repaint = true;
    g_game->last_ms = -1;  // the time away is not a frame
}

// The canvas's size and the safe area's insets (notches, rounded corners), in CSS pixels.
EMSCRIPTEN_KEEPALIVE void tb_resize(float css_w, float css_h, float pixel_ratio, float top,
                                    float right, float bottom, float left) {
    if (g_game) g_game->resize(css_w, css_h, pixel_ratio, {top, right, bottom, left});
}

EMSCRIPTEN_KEEPALIVE void tb_context_restored() {
    if (g_game && g_game->gl && g_game->gl->restore()) g_game->repaint = true;
}

// The page's tests read the game's state: the stored progress.
EMSCRIPTEN_KEEPALIVE int tb_stored(const char* key) {
    if (!g_game || !key) return -1;
    return g_game->session.preferences().get_int(key, -1);
}

EMSCRIPTEN_KEEPALIVE double tb_frame() {
    return g_game ? static_cast<double>(g_game->session.frame()) : 0;
}

// Where the page's tests touch: an interface object by its path below the canvas, as JSON
// {"active":true,"rect":[x,y,w,h],"pattern":"0145"}, the rectangle in the canvas's CSS pixels
// (as the pointers come in), the pattern only on a pattern grid; null for no such object.
EMSCRIPTEN_KEEPALIVE const char* tb_ui(const char* below) {
    static std::string out;
    out = "null";
    if (!g_game || !below) return out.c_str();
    // A path below the game's canvas, or from the scene's top when it starts with "/" (the
    // earlier play modes have scenes of their own).
    const std::string path =
        below[0] == '/' ? std::string(below + 1) : content::names::canvas_path(below);
    const engine::SceneObject* o = g_game->session.scene().find(path);
    const auto* rect = o ? o->get_component<engine::UiRect>() : nullptr;
    if (!rect) return out.c_str();
    const engine::PixelRect r = rect->rect_in_canvas();
    const render::Letterbox box = g_game->letterbox();
    const engine::Vec2 a = box.canvas_to_window({r.x, r.y});
    const engine::Vec2 b = box.canvas_to_window({r.x + r.w, r.y + r.h});
    char buf[160];
    std::snprintf(buf, sizeof buf, "{\"active\":%s,\"rect\":[%.2f,%.2f,%.2f,%.2f]",
                  o->active_in_hierarchy() ? "true" : "false", static_cast<double>(a.x),
                  static_cast<double>(a.y), static_cast<double>(b.x - a.x),
                  static_cast<double>(b.y - a.y));
    out = buf;
    if (const auto* d = o->get_component<DrawPattern>()) {
        std::string code;
        for (char c : d->pattern)
            if (c >= '0' && c <= '8') code += c;  // a code is dot digits only
        out += ",\"pattern\":\"" + code + "\"";
    }
    out += "}";
    return out.c_str();
}

// The main thread's work in one of the latest frames, in ms: back 0 is the latest. -1 past
// what is kept.
EMSCRIPTEN_KEEPALIVE double tb_frame_work(int back) {
    if (!g_game || back < 0 || static_cast<std::uint64_t>(back) >= g_game->frames_timed ||
        static_cast<std::size_t>(back) >= g_game->work_ms.size())
        return -1;
    const std::uint64_t i = g_game->frames_timed - 1 - static_cast<std::uint64_t>(back);
    return g_game->work_ms[i % g_game->work_ms.size()];
}

EMSCRIPTEN_KEEPALIVE int tb_paused() {
    return g_game && g_game->session.paused() ? 1 : 0;
}

// The sound's state for the page's tests and for measuring: JSON, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* tb_audio_stats() {
    static std::string out;
    if (!g_game) return "{}";
    const auto& a = g_game->audio.stats();
    const auto& c = g_game->cues;
    out = "{\"running\":" + std::string(g_game->audio.running() ? "true" : "false") +
          ",\"muted\":" + (g_game->audio.muted() ? "true" : "false") +
          ",\"lead_ms\":" + std::to_string(a.lead_ms) +
          ",\"most_lead_ms\":" + std::to_string(a.most_lead_ms) +
          ",\"blocks\":" + std::to_string(a.blocks) + ",\"cues_made\":" + std::to_string(c.made) +
          ",\"cues_arrived\":" + std::to_string(c.arrived) +
          ",\"cues_done\":" + (c.done ? "true" : "false") +
          ",\"cue_ms_total\":" + std::to_string(c.total_ms) +
          ",\"cue_ms_most\":" + std::to_string(c.most_ms) + "}";
    return out.c_str();
}

// Whether the page's worker should make the cues' sound: not for a page started muted, as the
// desktop makes none then either (a cue later unmuted is made when first heard).
EMSCRIPTEN_KEEPALIVE int tb_wants_cues() {
    return g_game && !g_game->audio.muted() ? 1 : 0;
}

// A cue made by the page's worker: `frames` samples at `samples`, which the page frees after.
EMSCRIPTEN_KEEPALIVE int tb_cue_arrived(const char* name, const float* samples, int frames) {
    if (!g_game || !name || !samples || frames <= 0) return 0;
    const bool taken =
        content::provide_sound_cue(name, std::vector<float>(samples, samples + frames));
    if (taken) ++g_game->cues.arrived;
    return taken ? 1 : 0;
}

// The page cannot run a worker: the cues are made here, one a frame.
EMSCRIPTEN_KEEPALIVE void tb_make_cues_here() {
    if (g_game) g_game->cues.here = true;
}

}  // extern "C"

int main(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        if (!allowed_from_page(argv[i])) {
            std::fprintf(stderr, "traceblade: the page cannot set %s\n", argv[i]);
            continue;
        }
        args.emplace_back(argv[i]);
    }
    std::string error;
    auto options = app::parse_options(args, error);
    if (!options) {
        std::fprintf(stderr, "traceblade: %s\n", error.c_str());
        page_report(error.c_str());
        options = app::Options{};
    }
    options->content_dir = "/content";
    options->data_dir = "/data";
    static PageLog log(options->verbose);
    engine::add_log_sink(&log);

    static WebGame game;
    game.options = *options;
    // The stored progress goes into the data directory before the session loads it, and
    // the session's preferences follow it back into the browser's storage.
    game.store.open(options->data_dir);
    game.session.world().set_preferences_hooks(game.store.hooks());
    game.session.world().use_haptics(&game.haptics);
    game.gl = std::make_unique<web::WebGlPainter>("#game", game.text);
    if (!game.gl->ok()) {
        engine::log_notice("WebGL is not available; painting in software");
        game.gl.reset();
    }
    if (auto err = game.session.init(game.options, &game.audio)) {
        engine::log_error(*err);
        page_report(err->c_str());
        return 1;
    }
    // A bot or a script plays at the fixed delta, as headless runs do, so it plays the same.
    game.live_input = !game.session.has_script() && !game.session.bot();
    g_game = &game;
    double w = 0, h = 0;
    emscripten_get_element_css_size("#game", &w, &h);
    game.resize(static_cast<float>(w), static_cast<float>(h),
                static_cast<float>(emscripten_get_device_pixel_ratio()));
    page_report("ready");
    emscripten_request_animation_frame_loop(on_animation_frame, nullptr);
    return 0;
}
