// The pause: its button in play and its panel over the whole interface.

#include "content/look.hpp"
#include "content/names.hpp"
#include "content/panels.hpp"
#include "content/ui_build.hpp"
#include "presentation/PauseMenu.hpp"

namespace content {

using engine::Color;
using engine::SceneObject;
using engine::UiImage;
using engine::Vec2;

namespace {

// The pause panel's own colours: a dark card so white text reads well above 4.5:1, and a
// dark label on the orange main button for the same reason.
constexpr Color kCard{0.11f, 0.12f, 0.17f, 0.97f};
constexpr Color kQuietButton{0.26f, 0.29f, 0.38f, 1};
constexpr Color kHint{0.78f, 0.8f, 0.86f, 1};
constexpr Color kPauseButton{0, 0, 0, 0.45f};

// A wide rounded control with a centred label.
SceneObject& control(SceneObject& parent, const char* name, float y, const char* text, Color fill,
                     Color ink) {
    constexpr Vec2 size{640, 150};
    UiImage& button = ui_image(parent, name, {540, y}, size, fill, "rounded", true);
    button.corner_radius = 75;
    ui_text(button.object(), "Label", {size.x / 2, size.y / 2}, {size.x - 40, size.y - 30}, text,
            62, ink, true);
    return button.object();
}

}  // namespace

void build_pause_panel(SceneObject& canvas_root, SceneObject& in_game) {
    engine::Scene& scene = canvas_root.scene();
    auto& menu = canvas_root.add_component<PauseMenu>();

    // In play: the top right corner under the enemy's bar, clear of the prompt, the countdown
    // and the dots; large enough for a thumb.
    UiImage& button = ui_image(in_game, names::kPauseButton, {975, 215}, {130, 130}, kPauseButton,
                               "rounded", true);
    button.corner_radius = 34;
    pin(button.object(), PinX::Right, PinY::Top);
    for (float x : {49.0f, 81.0f})
        ui_image(button.object(), "Bar", {x, 65}, {20, 62}, look::kTitle, "rounded").corner_radius =
            6;
    menu.pause_button = &button.object();

    // The panel: a canvas of its own on top, the only one taking taps while the game's input
    // is blocked.
    engine::Canvas& canvas = engine::Canvas::create(scene, names::kPause, &canvas_root);
    canvas.sort_order = 100;
    canvas.works_while_blocked = true;
    SceneObject& pause = canvas.object();
    // The dim catches taps beside the card, so they fall on nothing.
    fill_screen(
        ui_image(pause, "Dim", {540, 960}, {1080, 1920}, look::kPauseDim, "", true).object());
    ui_image(pause, "Card", {540, 960}, {820, 1160}, kCard, "rounded").corner_radius = 60;
    ui_text(pause, "PausedTitle", {540, 500}, {760, 150}, "Paused", 110, look::kTitle, true);
    menu.resume_button = &control(pause, names::kResume, 700, "Resume", look::kButton, look::kInk);
    menu.restart_button =
        &control(pause, names::kRestart, 900, "Restart level", kQuietButton, look::kTitle);
    menu.sound_switch = &control(pause, names::kSoundSwitch, 1100, "", kQuietButton, look::kTitle);
    menu.vibration_switch =
        &control(pause, names::kVibrationSwitch, 1300, "", kQuietButton, look::kTitle);
    ui_text(pause, "PausedHint", {540, 1460}, {760, 70}, "Esc also resumes", 44, kHint);
    menu.panel = &pause;
    pause.set_active(false);
}

}  // namespace content
