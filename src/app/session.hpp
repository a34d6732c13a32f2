#pragma once
// One run of the game: the scene, its services, the input source and the frame loop.
// The window, offscreen and headless front ends all drive the game through this class, so a
// test or the bot exercises exactly the path a player does.

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/bot.hpp"
#include "app/input_script.hpp"
#include "app/options.hpp"
#include "content/game_world.hpp"
#include "core/haptics.hpp"
#include "engine/audio.hpp"
#include "engine/camera.hpp"
#include "engine/data.hpp"
#include "engine/frame_loop.hpp"
#include "engine/log.hpp"
#include "engine/physics.hpp"
#include "engine/preferences.hpp"
#include "engine/scene.hpp"
#include "engine/templates.hpp"
#include "engine/ui.hpp"
#include "render/draw_list.hpp"

namespace app {

// The content directory: --content, else the installed one, else the source tree's.
std::filesystem::path default_content_dir();

class Session {
public:
    Session();
    ~Session();

    // Sets up preferences, content and the game scene. Returns an error line on failure.
    std::optional<std::string> init(const Options& options, engine::AudioOutput* audio);

    engine::Scene& scene() { return world_.scene(); }
    engine::Preferences& preferences() { return world_.preferences(); }
    core::Haptics& haptics() { return world_.haptics(); }
    engine::FrameLoop& loop() { return world_.loop(); }
    const engine::Assets& assets() const { return world_.assets(); }
    content::GameWorld& world() { return world_; }

    // The front end's frame (render::Frame::fit of its target and safe-area insets): the game
    // sees the frame's viewport as its screen, and the safe area inside it as the part clear
    // of notches. Call it whenever the target changes size, before the next step.
    void set_screen(const render::Frame& frame);
    engine::Vec2 canvas_to_screen(engine::Vec2 canvas_point) const;
    engine::Vec2 screen_to_canvas(engine::Vec2 screen) const;

    // Live input from the front end, in canvas pixels (recorded when --record is on).
    // Escape toggles the game's pause instead of reaching the game.
    void push_input(const engine::InputEvent& canvas_event);

    // One fixed-delta frame (the script's events for this frame are applied first).
    void step(float dt);
    std::uint64_t frame() const { return frame_; }
    bool quit_requested() const;
    bool script_finished() const { return !script_ || script_->finished(); }
    std::uint64_t script_last_frame() const { return script_ ? script_->last_frame() : 0; }
    bool has_script() const { return script_.has_value(); }

    // The game's pause (its pause menu), for the front end: Esc, the window losing focus.
    bool paused() const;
    void set_paused(bool paused);

    // The bot, when --autoplay let it play.
    Bot* bot() const { return bot_.get(); }

    // Saves the preferences and closes the input record (closing the window, end of a run).
    // False when the record could not be written whole: said once, as a problem.
    bool shutdown();

private:
    void apply(const engine::InputEvent& canvas_event);

    content::GameWorld world_;
    std::optional<ScriptPlayer> script_;
    std::unique_ptr<Bot> bot_;
    std::FILE* record_ = nullptr;
    std::string record_path_;
    engine::Vec2 screen_size_{1080, 1920};
    engine::SafeInsets safe_insets_{};
    float vw_ = 1080, vh_ = 1920;
    std::uint64_t frame_ = 0;
    bool quit_ = false;
    bool shut_ = false;
    bool record_ok_ = true;
};

}  // namespace app
