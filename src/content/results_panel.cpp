// The win and game-over screens.

#include "content/look.hpp"
#include "content/names.hpp"
#include "content/panels.hpp"
#include "content/tracing_parts.hpp"
#include "content/ui_build.hpp"
#include "presentation/ConfettiFall.hpp"
#include "presentation/WinStars.hpp"

namespace content {

using engine::Color;
using engine::SceneObject;
using engine::UiImage;
using engine::UiText;
using engine::Vec2;

namespace {

// A large rounded button with its label. It comes a while after its screen (the flow manager
// shows it), so a tap meant for the game cannot skip the screen.
SceneObject& button(SceneObject& parent, const char* name, const char* label, float y = 1300) {
    UiImage& b = ui_image(parent, name, {540, y}, {520, 160}, look::kButton, "rounded", true);
    b.corner_radius = 80;
    ui_text(b.object(), "Label", {260, 80}, {500, 140}, label, 72, look::kTitle, true);
    b.object().set_active(false);
    return b.object();
}

}  // namespace

ResultPanels build_results(SceneObject& canvas) {
    ResultPanels out;
    SceneObject& win = ui_stretched(canvas, names::kWin);
    out.win = &win;
    fill_screen(ui_image(win, "Dim", {540, 960}, {1080, 1920}, Color{0, 0, 0, 0.35f}).object());
    ui_text(win, "WinTitle", {540, 700}, {1000, 160}, "Level complete!", 100, look::kWin, true);
    // Three places in a shallow arc; an earned star lands gold in its dark rim, a place not
    // earned stays a dark star with a hollow centre.
    SceneObject& stars = ui_stretched(win, names::kWinStars);
    auto& landing = stars.add_component<WinStars>();
    for (int i = 0; i < 3; ++i) {
        const Vec2 at{300.0f + 240.0f * static_cast<float>(i), i == 1 ? 930.0f : 975.0f};
        const float size = i == 1 ? 250.0f : 220.0f;
        const std::string n = std::to_string(i + 1);
        ui_image(stars, "Place_" + n, at, {size, size}, look::kInk, "star");
        ui_image(stars, "Hollow_" + n, at, {size * 0.5f, size * 0.5f}, Color{1, 1, 1, 0.25f},
                 "star");
        UiImage& star =
            ui_image(stars, "Star_" + n, at, {size * 0.8f, size * 0.8f}, look::kWin, "star");
        star.object().set_active(false);
        landing.Stars.emplace_back(&star.object());
    }
    out.stars = &landing;
    out.next = &button(win, names::kNextButton, "Next");
    win.set_active(false);
    out.confetti = &ui_stretched(canvas, names::kConfetti);
    // Paper strips in the game's bright colours; the fall places them when the win shows.
    const Color colours[] = {look::kWin,
                             look::kButton,
                             look::kBoss,
                             Color{0.35f, 0.85f, 0.4f, 1},
                             Color{0.3f, 0.75f, 1, 1},
                             Color{1, 0.45f, 0.75f, 1}};
    for (int i = 0; i < 36; ++i) {
        const bool strip = i % 3 != 0;
        ui_image(*out.confetti, "Piece_" + std::to_string(i + 1), {-100, -100},
                 strip ? Vec2{18, 42} : Vec2{28, 28}, colours[i % 6], strip ? "" : "rounded");
    }
    out.confetti->add_component<ConfettiFall>();
    out.confetti->set_active(false);
    SceneObject& over = ui_stretched(canvas, names::kGameOver);
    out.game_over = &over;
    UiImage& veil = ui_image(over, "Dim", {540, 960}, {1080, 1920}, look::kGameOver);
    fill_screen(veil.object());
    veil.object().add_component<engine::UiGroup>();
    add_look(veil.object(), "game_over_dim");
    // The words sit over the dot panel, clear of the fighters, so the blow and the fall that
    // ended the fight stay in sight behind the veil.
    pin(ui_text(over, "GameOverTitle", {540, 1130}, {1000, 160}, "Game over", 110, look::kTitle,
                true)
            .object(),
        PinX::Center, PinY::Bottom);
    UiText& reason = ui_text(over, names::kLostDuelReason, {540, 1260}, {1000, 90},
                             "Rub faster to power up!", 56, look::kTitle, true);
    pin(reason.object(), PinX::Center, PinY::Bottom);
    reason.object().set_active(false);
    out.lost_duel = &reason.object();
    out.retry = &button(over, names::kRetry, "Retry", 1460);
    pin(*out.retry, PinX::Center, PinY::Bottom);
    over.set_active(false);
    return out;
}

}  // namespace content
