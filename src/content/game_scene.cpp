#include "content/game_scene.hpp"

#include <cmath>

#include "content/look.hpp"
#include "content/pause_panel.hpp"
#include "content/wiring.hpp"
#include "core/camera_framing.hpp"
#include "engine/camera.hpp"
#include "engine/physics.hpp"
#include "engine/visual.hpp"

namespace content {

using engine::Color;
using engine::SceneObject;
using engine::UiImage;
using engine::UiRect;
using engine::UiText;
using engine::Vec2;
using engine::Vec3;

// Children of a full-canvas panel are placed by their centre in canvas pixels.
SceneObject& ui_object(SceneObject& parent, const std::string& name, Vec2 center, Vec2 size) {
    SceneObject& o = parent.create_child(name);
    auto& r = o.add_component<UiRect>();
    UiRect* pr = parent.get_component<UiRect>();
    Vec2 psize = pr ? pr->rect_size() : engine::Canvas::kReferenceSize;
    // Anchor at the parent's top-left corner; y grows downwards in canvas pixels.
    r.set_anchors({0, 1}, {0, 1});
    r.set_pivot({0.5f, 0.5f});
    r.set_size(size);
    r.set_anchored_position({center.x, -center.y});
    (void)psize;
    return o;
}

SceneObject& ui_stretched(SceneObject& parent, const std::string& name) {
    SceneObject& o = parent.create_child(name);
    o.add_component<UiRect>().stretch_to_parent();
    return o;
}

UiImage& ui_image(SceneObject& parent, const std::string& name, Vec2 center, Vec2 size, Color color,
                  const std::string& sprite, bool raycast) {
    SceneObject& o = ui_object(parent, name, center, size);
    auto& img = o.add_component<UiImage>();
    img.color = color;
    img.sprite = sprite;
    img.raycast_target = raycast;
    return img;
}

UiText& ui_text(SceneObject& parent, const std::string& name, Vec2 center, Vec2 size,
                const std::string& text, float font_size, Color color, bool bold) {
    SceneObject& o = ui_object(parent, name, center, size);
    auto& t = o.add_component<UiText>();
    t.text = text;
    t.font_size = font_size;
    t.color = color;
    t.bold = bold;
    return t;
}

namespace {

// A 3x3 dot grid, Dot_1..Dot_9 in reading order: index = 3 * row + column, row 0 on top.
// Every grid of the game uses this placement, so a code reads the same everywhere.
SceneObject& dot_grid(SceneObject& parent, const std::string& name, Vec2 center, float spacing,
                      float dot, float child, bool touchable) {
    float side = spacing * 2 + dot;
    SceneObject& grid = ui_object(parent, name, center, {side, side});
    for (int i = 0; i < 9; ++i) {
        int row = i / 3, col = i % 3;
        Vec2 c{side / 2 + (col - 1) * spacing, side / 2 + (row - 1) * spacing};
        UiImage& img = ui_image(grid, "Dot_" + std::to_string(i + 1), c, {dot, dot}, look::kDotIdle,
                                "circle", touchable);
        img.object().set_tag("Dot");
        ui_image(img.object(), "Child", {dot / 2, dot / 2}, {child, child}, look::kHint, "ring");
    }
    return grid;
}

void build_interface(SceneObject& camera_obj) {
    engine::Scene& scene = camera_obj.scene();
    engine::Canvas& canvas = engine::Canvas::create(scene, names::kCanvas, &camera_obj);
    SceneObject& root = canvas.object();
    // The canvas fills the camera's view in the plane kCanvasDistance in front of it.
    float units = 2.0f * look::kCanvasDistance *
                  std::tan(look::kCameraFov * 0.5f * engine::kDegToRad) /
                  engine::Canvas::kReferenceHeight;
    root.transform().set_local_position({0, 0, look::kCanvasDistance});
    root.transform().set_local_scale({units, units, units});

    // Main menu.
    SceneObject& menu = ui_stretched(root, names::kMainMenu);
    ui_text(menu, "Title", {540, 190}, {1000, 200}, "traceblade", 150, look::kTitle, true);
    ui_text(menu, "LevelLabel", {540, 350}, {900, 120}, "Level 1", 90, look::kTitle, true);
    ui_text(menu, "StartHint", {540, 1005}, {1000, 100}, "Trace the pattern to start", 58,
            look::kTitle);
    ui_image(menu, "MenuDrawArea_bg", {540, look::kDrawAreaCenterY}, look::kDrawAreaPanel,
             look::kDrawAreaBg, "rounded")
        .corner_radius = 60;
    dot_grid(menu, "MenuDrawArea", {540, look::kDrawAreaCenterY}, look::kDotSpacing, look::kDotSize,
             look::kDotChild, true);

    // In game.
    SceneObject& in_game = ui_stretched(root, names::kInGame);
    in_game.set_active(false);
    for (auto [name, x, colour] : {std::tuple{"PlayerHealthbar", 270.0f, look::kHealthPlayer},
                                   std::tuple{"EnemyHealthbar", 810.0f, look::kHealthEnemy}}) {
        UiImage& back = ui_image(in_game, name, {x, 90}, {460, 56}, look::kBarBack, "rounded");
        back.corner_radius = 28;
        UiImage& fill = ui_image(back.object(), "Fill", {230, 28}, {448, 44}, colour, "rounded");
        fill.corner_radius = 22;
        fill.fill_method = engine::FillMethod::Horizontal;
        back.object().set_active(false);
    }
    UiImage& panel = ui_image(in_game, names::kPatternPanel, {540, 330}, {600, 191.258f},
                              look::kPanel, "rounded");
    panel.corner_radius = 30;
    for (int g = 1; g <= 3; ++g) {
        SceneObject& grid = dot_grid(panel.object(), "Grid_" + std::to_string(g),
                                     {100.0f + 200.0f * (g - 1), 95.6f}, 52, 34, 20, false);
        ui_image(grid, "DonePanel", {70, 70}, {150, 150}, Color{0.2f, 0.8f, 0.3f, 0.35f}, "rounded")
            .object()
            .set_active(false);
        ui_image(grid, "Arrow", {70, 70}, {44, 44}, look::kDotLater, "arrow")
            .object()
            .set_active(false);
        ui_image(grid, "StartMark", {70, 70}, {50, 50}, look::kDotFirst, "ring")
            .object()
            .set_active(false);
        ui_object(grid, "Lines", {70, 70}, {140, 140});
        grid.set_active(false);
    }
    // The verdict flashes, over the grids: a green pop for a code done, a red shake for an error.
    for (int g = 1; g <= 3; ++g) {
        UiImage& flash =
            ui_image(panel.object(), "Grid_" + std::to_string(g) + "_Flash",
                     {100.0f + 200.0f * (g - 1), 95.6f}, {170, 170}, Color{1, 1, 1, 1}, "rounded");
        flash.corner_radius = 28;
        flash.object().add_component<engine::UiGroup>().alpha = 0;
    }
    panel.object().set_active(false);
    UiImage& timer =
        ui_image(in_game, names::kTimer, {540, 470}, {600, 22}, look::kBarBack, "rounded");
    timer.corner_radius = 11;
    ui_image(timer.object(), "Bar", {300, 11}, {600, 22}, look::kTimer, "rounded").corner_radius =
        11;
    timer.object().set_active(false);
    ui_text(in_game, "Comment", {540, 620}, {900, 120}, "", 90, look::kWin, true)
        .object()
        .add_component<engine::UiGroup>()
        .alpha = 0;
    UiText& timesup =
        ui_text(in_game, "TimesUp", {540, 540}, {900, 110}, "Time's up!", 84, look::kMiss, true);
    timesup.object().set_active(false);
    ui_object(in_game, "CPW", {540, 700}, {10, 10});

    UiImage& bg = ui_image(in_game, names::kDrawAreaBg, {540, look::kDrawAreaCenterY},
                           look::kDrawAreaPanel, look::kDrawAreaBg, "rounded");
    bg.corner_radius = 60;
    UiImage& area_flash = ui_image(in_game, "DrawAreaFlash", {540, look::kDrawAreaCenterY},
                                   look::kDrawAreaPanel, Color{1, 1, 1, 1}, "rounded");
    area_flash.corner_radius = 60;
    area_flash.object().add_component<engine::UiGroup>().alpha = 0;
    dot_grid(in_game, names::kDrawArea, {540, look::kDrawAreaCenterY}, look::kDotSpacing,
             look::kDotSize, look::kDotChild, true);
    UiImage& dummy = ui_image(in_game, names::kDrawAreaDummy, {540, look::kDrawAreaCenterY},
                              look::kDrawAreaPanel, look::kPlaceholder, "rounded");
    dummy.corner_radius = 60;
    dummy.object().set_active(false);
    for (int t = 1; t <= 3; ++t)
        ui_text(in_game, "Tuto_" + std::to_string(t), {540, 1005}, {1000, 100},
                t == 1 ? "Start on the blue dot" : (t == 2 ? "Follow the line" : "Keep going!"), 56,
                look::kTitle, true)
            .object()
            .set_active(false);

    // Boss fight and the swipe duel.
    SceneObject& boss = ui_stretched(root, names::kBossFight);
    ui_text(boss, "BossLabel", {540, 172}, {1000, 120}, "BOSS", 110, look::kBoss, true);
    SceneObject& swipe = ui_stretched(boss, names::kSwipeArea);
    ui_text(swipe, "SwipeHint", {540, 1250}, {1000, 100}, "Swipe left and right!", 64, look::kTitle,
            true);
    UiImage& swipe_bar =
        ui_image(swipe, names::kSwipeBar, {540, 1400}, {800, 60}, look::kBarBack, "rounded");
    swipe_bar.corner_radius = 30;
    UiImage& swipe_fill =
        ui_image(swipe_bar.object(), "Fill", {400, 30}, {788, 48}, look::kWin, "rounded");
    swipe_fill.corner_radius = 24;
    swipe_fill.fill_method = engine::FillMethod::Horizontal;
    swipe_fill.fill_amount = 0;
    swipe.set_active(false);
    boss.set_active(false);

    // Win, confetti, game over, retry.
    SceneObject& win = ui_stretched(root, names::kWin);
    ui_image(win, "Dim", {540, 960}, {1080, 1920}, Color{0, 0, 0, 0.35f});
    ui_text(win, "WinTitle", {540, 700}, {1000, 160}, "Level complete!", 100, look::kWin, true);
    UiImage& next =
        ui_image(win, "NextButton", {540, 1300}, {520, 160}, look::kButton, "rounded", true);
    next.corner_radius = 80;
    ui_text(next.object(), "Label", {260, 80}, {500, 140}, "Next", 72, look::kTitle, true);
    win.set_active(false);
    ui_stretched(root, names::kConfetti).set_active(false);
    SceneObject& over = ui_stretched(root, names::kGameOver);
    ui_image(over, "Dim", {540, 960}, {1080, 1920}, look::kGameOver);
    ui_text(over, "GameOverTitle", {540, 700}, {1000, 160}, "Game over", 110, look::kTitle, true);
    UiImage& retry =
        ui_image(over, names::kRetry, {540, 1300}, {520, 160}, look::kButton, "rounded", true);
    retry.corner_radius = 80;
    ui_text(retry.object(), "Label", {260, 80}, {500, 140}, "Retry", 72, look::kTitle, true);
    over.set_active(false);

    // Pause: the button in play, the panel on top of everything.
    build_pause_panel(root, in_game);
}

void build_world(engine::Scene& scene) {
    SceneObject& hero = scene.create_object(names::kPlayer);
    hero.set_tag("Player");
    auto& body = hero.add_component<engine::RigidBody>();
    body.use_gravity = true;
    hero.add_component<engine::Collider>().set_box({0.8f, 1.8f, 0.8f}, {0, 0.9f, 0});
    auto& figure = hero.add_component<engine::Visual>();
    figure.kind = engine::Visual::Kind::Figure;
    figure.style = "hero";
    figure.color = look::kHero;
    figure.secondary_color = look::kHeroBlade;
    figure.size = {0.9f, 1.8f, 0.5f};

    // Ground platforms along the run.
    for (int i = 0; i < 12; ++i) {
        SceneObject& g = scene.create_object("Ground_" + std::to_string(i + 1));
        g.set_tag("Ground");
        // Deep slabs, so the ground fills the screen below the fighters.
        g.transform().set_position({-10.0f + 20.0f * static_cast<float>(i), -4.0f, 0});
        g.add_component<engine::Collider>().set_box({20, 8, 6});
        auto& slab = g.add_component<engine::Visual>();
        slab.kind = engine::Visual::Kind::Platform;
        slab.color = look::kGround;
        slab.secondary_color = look::kGroundTop;
        slab.size = {20, 8, 6};
    }
}

}  // namespace

void build_game_scene(engine::Scene& scene, const SceneSettings& settings) {
    engine::Scene::BuildScope build(scene);
    SceneObject& cam_obj = scene.create_object(names::kMainCamera);
    cam_obj.set_tag("MainCamera");
    cam_obj.transform().set_position(look::kCameraStart);
    cam_obj.transform().set_euler_angles({look::kCameraPitch, 0, 0});
    auto& cam = cam_obj.add_component<engine::Camera>();
    cam.field_of_view = look::kCameraFov;
    cam.background_color = look::kSky;
    cam.set_aspect(engine::Canvas::kReferenceWidth / engine::Canvas::kReferenceHeight);
    cam_obj.add_component<core::CameraFraming>();
    build_interface(cam_obj);
    build_world(scene);
    wire_tracing(cam_obj, settings);

    // Every fresh scene brings a sound-cue manager; the manager itself keeps the first one
    // alive across reloads and lets later copies remove themselves.
    {
        SceneObject& audio = scene.create_object(names::kAudioManager);
        wire_audio_manager(audio);
    }
}

void install_game_scene(engine::Scene& scene, SceneSettings settings) {
    scene.set_scene_builder(0, [settings](engine::Scene& s) { build_game_scene(s, settings); });
    scene.build_scene(0);
}

}  // namespace content
