/*
 * Wraps the game world with its input sources: live events, a replayed script and an optional bot.
 * init() loads the script, opens the record and sets up the world, and the front end then calls
 * set_screen() and step(). Live events go through push_input(), which records them in canvas
 * pixels, and scripted ones go from step() straight to apply(), so a replay is not recorded again.
 * Both meet in apply(), which handles Escape itself and passes the rest to the scene in screen
 * pixels. shutdown() saves the preferences and closes the record once.
 */
#include "app/session.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "content/game_scene.hpp"
#include "engine/animation.hpp"
#include "engine/preferences.hpp"
#include "presentation/PauseMenu.hpp"

namespace app {

using Kind = engine::InputEvent::Kind;

std::filesystem::path default_content_dir() {
    namespace fs = std::filesystem;
    // The error_code overloads return instead of throwing, so an unreadable link or a missing
    // directory falls through to the source tree's path.
    std::error_code ec;
    // Next to an installed binary: <prefix>/bin/traceblade -> <prefix>/share/traceblade/content.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path installed = exe.parent_path().parent_path() / "share" / "traceblade" / "content";
        if (fs::is_directory(installed, ec)) return installed;
    }
    return fs::path(TRACEBLADE_SOURCE_CONTENT);
}

Session::Session() = default;

// Covers early exits too, such as an init() that failed after opening the record; after an
// explicit shutdown() it does nothing more.
Session::~Session() {
    shutdown();
}

std::optional<std::string> Session::init(const Options& o, engine::AudioOutput* audio) {
    // Loaded before the record is opened, so a bad script leaves an existing record file
    // untouched.
    if (!o.input_script.empty()) {
        std::string error;
        auto events = load_input_script(o.input_script, error);
        if (!events) return error;
        script_.emplace(std::move(*events));
    }
    if (!o.record.empty()) {
        // Opening the record empties its file: it must not be the script being replayed,
        // under any name or link.
        std::error_code ec;
        if (!o.input_script.empty() && std::filesystem::equivalent(o.record, o.input_script, ec))
            return "--record " + o.record +
                   " is the --input-script being replayed; record to "
                   "another file";
        record_ = std::fopen(o.record.c_str(), "w");
        record_path_ = o.record;
        if (!record_) return "cannot write the input record " + o.record;
        std::fputs("# traceblade input record: FRAME EVENT ARGS, canvas pixels\n", record_);
    }
    content::SceneSettings settings;
    if (!o.practice.empty()) {
        std::string code;
        // The added comma flushes the last code, and empty pieces are dropped: "AB,,CD" gives AB
        // and CD.
        for (char c : o.practice + ",") {
            if (c == ',') {
                if (!code.empty()) settings.practice_codes.push_back(code);
                code.clear();
            } else {
                code += c;
            }
        }
    }
    content::WorldSettings world;
    world.content_dir =
        o.content_dir.empty() ? default_content_dir() : std::filesystem::path(o.content_dir);
    world.data_dir = o.data_dir;
    world.seed = o.seed;
    world.audio = audio;
    world.scene = std::move(settings);
    world.prototype = o.prototype;
    if (o.level)
        world.progress = content::WorldSettings::Progress{o.level->chapter, o.level->level};
    if (auto error = world_.init(world)) return error;
    world_.scene().input.set_screen_size(screen_size_);
    world_.scene().input.set_safe_insets(safe_insets_);
    if (o.autoplay) bot_ = std::make_unique<Bot>(*this, *o.autoplay, o.seed);
    return std::nullopt;
}

void Session::set_screen(const render::Frame& frame) {
    // The game's screen is the picture, as on a phone: input, canvases and the camera all work
    // in its pixels; bars around it belong to the front end and take their share of the
    // safe-area insets.
    const engine::PixelRect& v = frame.viewport;
    const engine::PixelRect& s = frame.safe_area;
    vw_ = v.w, vh_ = v.h;
    screen_size_ = {v.w, v.h};
    // A safe area reaching past the picture gives a negative inset, which becomes 0: a picture
    // starting at x 100 with a safe area from x 80 has a left inset of 0, not -20.
    auto in = [](float inset) { return std::max(0.0f, inset); };
    safe_insets_ = {in(s.y - v.y), in(v.x + v.w - s.x - s.w), in(v.y + v.h - s.y - s.h),
                    in(s.x - v.x)};
    engine::Scene& scene = world_.scene();
    scene.input.set_screen_size(screen_size_);
    scene.input.set_safe_insets(safe_insets_);
    // Hidden panels too, so what the scene holds is laid out for this screen.
    for (engine::Canvas* c : engine::Canvas::registry())
        if (&c->scene() == &scene && !c->object().is_destroyed()) c->fit_screen();
}

// Screen points count from the picture's own corner, so bars around it are not included.
engine::Vec2 Session::canvas_to_screen(engine::Vec2 p) const {
    return engine::CanvasFit({0, 0, vw_, vh_}).to_pixels(p);
}

engine::Vec2 Session::screen_to_canvas(engine::Vec2 p) const {
    return engine::CanvasFit({0, 0, vw_, vh_}).to_canvas(p);
}

// The game's pause lives in its scene; a reload brings a fresh one.
static PauseMenu* pause_menu(const engine::Scene& s) {
    return s.find_component<PauseMenu>();
}

bool Session::paused() const {
    const PauseMenu* menu = pause_menu(world_.scene());
    return menu && menu->paused();
}

void Session::set_paused(bool paused) {
    if (PauseMenu* menu = pause_menu(world_.scene())) paused ? menu->pause() : menu->resume();
}

// Only the key press of Escape is held back. Quit sets the flag and still reaches the scene.
void Session::apply(const engine::InputEvent& e) {
    if (e.kind == Kind::KeyDown && e.key == "Escape") {
        set_paused(!paused());
        return;
    }
    if (e.kind == Kind::Quit) quit_ = true;
    engine::InputEvent screen = e;
    screen.position = canvas_to_screen(e.position);
    world_.scene().input.push(std::move(screen));
}

void Session::push_input(const engine::InputEvent& e) {
    if (record_) {
        // Stamped with the step about to run: an event pushed after five steps gets frame 5, and
        // on replay step() applies it at frame 5, before the world moves.
        std::string line = format_script_event({frame_, e});
        std::fputs(line.c_str(), record_);
        std::fputc('\n', record_);
    }
    apply(e);
}

void Session::step(float dt) {
    if (bot_) bot_->act();
    if (script_) script_->play(frame_, [&](const ScriptEvent& e) { apply(e.event); });
    world_.step(dt);
    ++frame_;
}

bool Session::quit_requested() const {
    return quit_ || world_.loop().stopped();
}

bool Session::shutdown() {
    // Later calls return the first call's result without saving or reporting again.
    if (shut_) return record_ok_;
    shut_ = true;
    if (world_.preferences().dirty()) world_.preferences().save();
    if (record_) {
        // A record that lost lines would replay as another session: a failed write is said.
        const bool written = !std::ferror(record_) && std::fflush(record_) == 0;
        // Kept because fclose() may overwrite errno; the close runs even after a failed write, to
        // release the file.
        const int e = errno;
        const bool closed = std::fclose(record_) == 0;
        record_ = nullptr;
        if (!written || !closed) {
            record_ok_ = false;
            engine::log_error("cannot write the input record " + record_path_ + ": " +
                              std::strerror(written ? errno : e));
        }
    }
    return record_ok_;
}

}  // namespace app
