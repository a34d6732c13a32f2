// The boss fight's interface and the swipe duel that opens it.

#include "boss/SwipeDetector.hpp"
#include "boss/SwipeTrail.hpp"
#include "combat/PlayerHealthBar.hpp"
#include "content/look.hpp"
#include "content/names.hpp"
#include "content/panels.hpp"
#include "content/tracing_parts.hpp"
#include "content/ui_build.hpp"
#include "flow/MainManager.hpp"
#include "tracing/PatterDrawerNew.hpp"

namespace content {

using engine::Color;
using engine::SceneObject;
using engine::UiImage;
using engine::Vec2;

namespace {

// The duel's tuning. From a bar at 0.4 the drain takes the whole bar in about 17 s; a rub of
// five direction changes a second wins in about 5 s, and a player who stops loses in about 7.
constexpr float kBarStart = 0.4f;
constexpr float kDrainPerFrame = 0.001f;

constexpr Color kPower{1.0f, 0.78f, 0.15f, 1};

// An arrow of the hint, pointing out from the middle of the pad.
void hint_arrow(SceneObject& hint, const char* name, float x, bool leftward) {
    UiImage& arrow = ui_image(hint, name, {x, 1480}, {190, 130}, look::kTitle, "arrow");
    pin(arrow.object(), PinX::Center, PinY::Bottom);
    if (leftward) arrow.transform().set_local_euler_angles({0, 0, 180});
    add_look(arrow.object(), leftward ? "swipe_hint_left" : "swipe_hint_right");
}

}  // namespace

BossPanel build_boss(SceneObject& canvas) {
    BossPanel out;
    SceneObject& boss = ui_stretched(canvas, names::kBossFight);
    out.root = &boss;
    // Right of the rage meter and its +1, left of the pause button, above the encounter track.
    pin(ui_text(boss, "BossLabel", {745, 148}, {300, 60}, "BOSS", 60, look::kBoss, true).object(),
        PinX::Right, PinY::Top);

    // The pad lies where the dots will come, so the finger is already in the right place
    // when the duel is won.
    SceneObject& swipe = ui_stretched(boss, names::kSwipeArea);
    out.swipe_area = &swipe;
    UiImage& pad = ui_image(swipe, "Pad", {540, look::kDrawAreaCenterY}, look::kDrawAreaPanel,
                            look::kDrawAreaBg, "rounded");
    pad.corner_radius = 60;
    // The pad, its hint and the bar stand on the bottom, where the dots will.
    pin(pad.object(), PinX::Center, PinY::Bottom);
    SceneObject& hint = ui_stretched(swipe, "SwipeHint");
    out.hint = &hint;
    hint_arrow(hint, "Left", 250, true);
    hint_arrow(hint, "Right", 830, false);
    pin(ui_text(hint, "Swipe", {540, 1480}, {420, 120}, "SWIPE!", 92, look::kTitle, true).object(),
        PinX::Center, PinY::Bottom);
    pin(ui_text(hint, "HowTo", {540, 1620}, {900, 80}, "Rub left and right to power up", 48,
                look::kTitle, true)
            .object(),
        PinX::Center, PinY::Bottom);
    out.figures = &ui_stretched(swipe, "Figures");
    swipe.set_active(false);

    // The growth bar over the pad: its fill is pinned at its left end and grows to the right.
    SceneObject& bar = ui_object(boss, names::kSwipeBar, {540, 1155}, {860, 150});
    pin(bar, PinX::Center, PinY::Bottom);
    out.bar = &bar;
    ui_text(bar, "Label", {430, 30}, {600, 64}, "POWER", 52, kPower, true);
    UiImage& back = ui_image(bar, "Back", {430, 105}, {820, 64}, look::kBarBack, "rounded");
    back.corner_radius = 32;
    UiImage& fill = ui_image(back.object(), "Fill", {410, 32}, {808, 52}, kPower, "rounded");
    fill.corner_radius = 26;
    auto* rect = fill.object().get_component<engine::UiRect>();
    rect->set_pivot({0, 0.5f});
    rect->set_anchored_position({6, rect->anchored_position().y});
    fill.transform().set_local_scale({kBarStart, 1, 1});
    out.bar_fill = &fill.object();
    bar.set_active(false);

    boss.set_active(false);
    return out;
}

SceneObject& build_duel(World& world, const BossPanel& boss, const FightPanel& fight,
                        MainManager& flow) {
    SceneObject& duel = world.hub->create_child("SwipeManager");
    auto& detector = duel.add_component<SwipeDetector>();
    detector.Panel = boss.figures;
    detector.PlusOnePrefab = figure_template("PlusOne", 96, kPower, "+1", "plus_one");
    detector.GettingBigger_Progressbar = boss.bar_fill;
    if (world.hero) {
        detector.Player = world.hero->get_component<engine::AnimationController>();
        if (SceneObject* fx = world.hero->find("SwipeFX"))
            detector.VFX = fx->get_component<engine::ParticleEffect>();
        if (SceneObject* fx = world.hero->find("MorphFX"))
            detector.VFX_completed = fx->get_component<engine::ParticleEffect>();
    }
    detector.patterDrawer = fight.drawer;
    detector.mainManager = &flow;
    detector.SwipeTuto = boss.hint;
    detector.BossDrawArea = boss.swipe_area;
    detector.playerHealthBar = fight.player_bar;
    detector.speed = kDrainPerFrame;
    auto& trail = duel.add_component<SwipeTrail>();
    trail.trailPrefab =
        trail_template("SwipeLine", 30 * units_per_pixel(), Color{1, 0.9f, 0.55f, 0.85f}, "trail");
    trail.Cam = world.camera;
    trail.distanceFromCamera = look::kCanvasDistance;
    // A quick rub leaves a short streak; a slow drag keeps little more than the head.
    trail.clearSpeed = 0.7f;
    duel.set_active(false);
    return duel;
}

}  // namespace content
