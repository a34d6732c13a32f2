#include "app/session.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "content/fighter_templates.hpp"
#include "content/game_scene.hpp"
#include "content/level_check.hpp"
#include "engine/animation.hpp"
#include "engine/preferences.hpp"
#include "presentation/PauseMenu.hpp"
#include "tracing/PatternSpawnerMainMenu.hpp"

namespace app {

using Kind = engine::InputEvent::Kind;

std::filesystem::path default_content_dir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Next to an installed binary: <prefix>/bin/traceblade -> <prefix>/share/traceblade/content.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path installed = exe.parent_path().parent_path() / "share" / "traceblade" / "content";
        if (fs::is_directory(installed, ec)) return installed;
    }
    return fs::path(TRACEBLADE_SOURCE_CONTENT);
}

int check_content(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    int faults = 0;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        std::printf("traceblade: %s: not a content directory\n", dir.filename().string().c_str());
        return 1;
    }
    // Files are named as the game names them, from the content directory down.
    auto shown = [&](const fs::path& file) {
        return "content/" + fs::relative(file, dir, ec).generic_string();
    };
    auto report = [&](const std::string& line) {
        std::printf("%s\n", line.c_str());
        ++faults;
    };
    std::vector<fs::path> controllers, levels;
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() != ".json") continue;
        const std::string rel = fs::relative(p, dir, ec).generic_string();
        if (rel.rfind("controllers/", 0) == 0) controllers.push_back(p);
        if (rel.rfind("Chapters/", 0) == 0) levels.push_back(p);
    }
    std::sort(controllers.begin(), controllers.end());
    std::sort(levels.begin(), levels.end());
    for (const fs::path& p : controllers) {
        std::string error;
        auto json = engine::read_json_file(p, shown(p), error);
        auto def = json ? engine::parse_controller_def(*json, shown(p), error) : nullptr;
        if (!def) {
            report(error);
        } else if (p.filename() == "hero.json") {
            for (const std::string& line : content::check_hero_controller(*def, shown(p)))
                report(line);
        }
    }
    engine::Assets assets(dir);
    // The menu's unlock patterns: thirty, each traceable.
    if (fs::exists(dir / "game.json", ec)) {
        std::string error;
        if (!tracing::load_unlock_patterns(assets, error)) report(error);
    }
    // Levels through the same registry and loader the game uses.
    engine::ComponentRegistry components;
    engine::TemplateRegistry templates;
    content::register_game_components(components);
    for (const std::string& line : content::load_fighter_templates(assets, components, templates))
        report(line);
    engine::TemplateLibrary library(assets, components, templates);
    // Built once in a scene of their own, so the roster's references resolve.
    engine::Scene scratch;
    scratch.set_service(&assets);
    for (const fs::path& p : levels) {
        std::string asset = fs::relative(p, dir, ec).replace_extension().generic_string();
        std::string error;
        engine::Template level = library.load(asset, error);
        if (!level) {
            report(error);
            continue;
        }
        // Problems of the build (a path naming nothing) come back as lines of the report.
        struct Problems : engine::LogSink {
            std::vector<std::string> lines;
            void write(std::string_view) override {}
            void write_error(std::string_view line) override { lines.emplace_back(line); }
            bool shows_errors() const override { return true; }
        } problems;
        engine::add_log_sink(&problems);
        engine::SceneObject* root = engine::instantiate(scratch, level, nullptr, false);
        engine::remove_log_sink(&problems);
        for (const std::string& line : problems.lines)
            report(line);
        if (root)
            for (const std::string& line : content::check_level(*root, shown(p)))
                report(line);
    }
    return faults;
}

Session::Session() = default;

Session::~Session() {
    shutdown();
}

std::optional<std::string> Session::init(const Options& o, engine::AudioOutput* audio) {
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
    if (o.level)
        world.progress = content::WorldSettings::Progress{o.level->chapter, o.level->level};
    if (auto error = world_.init(world)) return error;
    world_.scene().input.set_screen_size(screen_size_);
    if (o.autoplay) bot_ = std::make_unique<Bot>(*this, *o.autoplay, o.seed);
    return std::nullopt;
}

void Session::set_screen(engine::Vec2 size, float vx, float vy, float vw, float vh) {
    // The game's screen is the letterboxed 9:16 picture, as on a phone: input, canvases and
    // the camera all work in its pixels; the bars around it belong to the front end.
    (void)size;
    (void)vx;
    (void)vy;
    vw_ = vw, vh_ = vh;
    screen_size_ = {vw, vh};
    world_.scene().input.set_screen_size(screen_size_);
}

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
    if (shut_) return record_ok_;
    shut_ = true;
    if (world_.preferences().dirty()) world_.preferences().save();
    if (record_) {
        // A record that lost lines would replay as another session: a failed write is said.
        const bool written = !std::ferror(record_) && std::fflush(record_) == 0;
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
