#include "app/session.hpp"

#include <algorithm>
#include <cstdio>

#include "content/game_scene.hpp"
#include "engine/animation.hpp"
#include "presentation/PauseMenu.hpp"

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
        std::printf("%s: not a content directory\n", dir.string().c_str());
        return 1;
    }
    fs::path controllers = dir / "controllers";
    if (fs::is_directory(controllers, ec)) {
        for (const auto& e : fs::directory_iterator(controllers, ec)) {
            if (e.path().extension() != ".json") continue;
            std::string error;
            if (!engine::load_controller_def(e.path(), error)) {
                std::printf("%s\n", error.c_str());
                ++faults;
            }
        }
    }
    return faults;
}

Session::Session() : scene_(std::make_unique<engine::Scene>()) {
    loop_ = std::make_unique<engine::FrameLoop>(*scene_);
}

Session::~Session() {
    shutdown();
    if (record_) std::fclose(record_);
}

std::optional<std::string> Session::init(const Options& o, engine::AudioOutput* audio) {
    if (!o.input_script.empty()) {
        std::string error;
        auto events = load_input_script(o.input_script, error);
        if (!events) return error;
        script_.emplace(std::move(*events));
    }
    if (!o.record.empty()) {
        record_ = std::fopen(o.record.c_str(), "w");
        if (!record_) return "cannot write the input record " + o.record;
        std::fputs("# traceblade input record: FRAME EVENT ARGS, canvas pixels\n", record_);
    }
    prefs_ = engine::Preferences(o.data_dir.empty() ? engine::Preferences::default_directory()
                                                    : std::filesystem::path(o.data_dir));
    prefs_.load();

    assets_ = engine::Assets(o.content_dir.empty() ? default_content_dir()
                                                   : std::filesystem::path(o.content_dir));
    {
        std::error_code ec;
        if (!std::filesystem::is_directory(assets_.content_dir(), ec))
            return "content directory " + assets_.content_dir().string() + " not found";
    }
    library_ = std::make_unique<engine::TemplateLibrary>(assets_, components_, templates_);

    engine::Scene& s = *scene_;
    s.random.set_seed(o.seed);
    s.set_service(&assets_);
    s.set_service(&components_);
    s.set_service(&templates_);
    s.set_service(library_.get());
    s.input.set_screen_size(screen_size_);
    s.set_service(&prefs_);
    s.set_service<core::Haptics>(&haptics_);
    s.set_service(&fog_);
    if (audio) s.set_service<engine::AudioOutput>(audio);
    physics_ = std::make_unique<engine::PhysicsWorld>(s);
    s.set_service(physics_.get());
    ui_events_ = std::make_unique<engine::UiEventSystem>(s);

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
    content::install_game_scene(s, settings);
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
    scene_->input.set_screen_size(screen_size_);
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
    const PauseMenu* menu = pause_menu(*scene_);
    return menu && menu->paused();
}

void Session::set_paused(bool paused) {
    if (PauseMenu* menu = pause_menu(*scene_)) paused ? menu->pause() : menu->resume();
}

void Session::apply(const engine::InputEvent& e) {
    if (e.kind == Kind::KeyDown && e.key == "Escape") {
        set_paused(!paused());
        return;
    }
    if (e.kind == Kind::Quit) quit_ = true;
    engine::InputEvent screen = e;
    screen.position = canvas_to_screen(e.position);
    scene_->input.push(std::move(screen));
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
    if (script_) script_->play(frame_, [&](const ScriptEvent& e) { apply(e.event); });
    if (engine::AudioOutput* out = scene_->service<engine::AudioOutput>()) out->advance(dt);
    loop_->step(dt);
    ++frame_;
}

bool Session::quit_requested() const {
    return quit_ || loop_->stopped();
}

void Session::shutdown() {
    if (shut_) return;
    shut_ = true;
    if (prefs_.dirty()) prefs_.save();
    if (record_) std::fflush(record_);
}

}  // namespace app
