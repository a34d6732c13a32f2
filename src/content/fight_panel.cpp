// The fight panel: everything of the in-game interface with its components, built and wired
// in one place.

#include <cmath>
#include <string>

#include "combat/Comment.hpp"
#include "combat/CommentPanelWorldPosition.hpp"
#include "combat/PlayerController.hpp"
#include "combat/PlayerHealthBar.hpp"
#include "combat/RageManager.hpp"
#include "content/controllers.hpp"
#include "content/look.hpp"
#include "content/names.hpp"
#include "content/panels.hpp"
#include "content/tracing_parts.hpp"
#include "content/ui_build.hpp"
#include "core/pattern_code.hpp"
#include "engine/animation.hpp"
#include "engine/effects.hpp"
#include "engine/templates.hpp"
#include "engine/ui_look.hpp"
#include "presentation/CountdownWarning.hpp"
#include "presentation/CursorQVD.hpp"
#include "presentation/FireOffset.hpp"
#include "presentation/MakesWayFor.hpp"
#include "presentation/TimedNotice.hpp"
#include "tracing/AttackTimer.hpp"
#include "tracing/DrawPattern.hpp"
#include "tracing/PatterDrawerNew.hpp"
#include "tracing/PatternsSpawner.hpp"

namespace content {

using engine::AnimationController;
using engine::Color;
using engine::SceneObject;
using engine::UiImage;
using engine::UiText;

namespace {

// A fighter's bar: the fill is pinned at its left end so the health share scales it from there;
// the figure of the health and the fighter's name sit on it.
SceneObject& health_bar(SceneObject& parent, const char* name, float x, Color colour) {
    UiImage& back = ui_image(parent, name, {x, 90}, {460, 56}, look::kBarBack, "rounded");
    back.corner_radius = 28;
    UiImage& fill = ui_image(back.object(), "Fill", {230, 28}, {448, 44}, colour, "rounded");
    fill.corner_radius = 22;
    auto* rect = fill.object().get_component<engine::UiRect>();
    rect->set_pivot({0, 0.5f});
    rect->set_anchored_position({6, rect->anchored_position().y});
    ui_text(back.object(), "HP", {400, 28}, {110, 50}, "100", 38, look::kTitle, true)
        .outline_width = look::kSmallTextRim;
    ui_text(back.object(), "Name", {150, 28}, {280, 50}, "", 36, look::kTitle, true).outline_width =
        look::kSmallTextRim;
    back.object().add_component<engine::UiGroup>();
    // Each fighter's bar holds to its own corner.
    pin(back.object(), x < 540 ? PinX::Left : PinX::Right, PinY::Top);
    add_look(back.object(), "health_bar");
    back.object().set_active(false);
    return back.object();
}

// A rage fire flickers on a loop of its own, started at a random point so two fires on screen
// never flicker together.
void flicker(SceneObject& fire) {
    fire.add_component<engine::UiGroup>();
    add_look(fire, "fire_loop");
    fire.add_component<FireOffset>();
}

// The marker under the finger while tracing: a ring with a soft glow that pops in at a press
// and fades as the finger lifts, so the player sees where the trace is taken from under the
// thumb. Drawn over the dots; it takes no presses itself.
void pointer_marker(SceneObject& parent) {
    SceneObject& marker = ui_object(parent, "PointerMarker", {540, 960}, {10, 10});
    marker.add_component<engine::UiGroup>();
    add_look(marker, "pointer_marker");
    // The cursor itself is placed under the pointer every frame; only its alpha follows its
    // look, and the ring inside takes the look's size.
    SceneObject& cursor = ui_object(marker, "Cursor", {5, 5}, {150, 150});
    cursor.add_component<engine::UiGroup>();
    add_look(cursor, "cursor").rest_alpha = 0;
    cursor.add_component<CursorQVD>().parent = marker.get_component<AnimationController>();
    UiImage& glow =
        ui_image(cursor, "Glow", {75, 75}, {150, 150}, Color{0.55f, 0.8f, 1, 0.45f}, "glow");
    auto& size = glow.object().add_component<engine::UiLook>();
    size.source = cursor.get_component<AnimationController>();
    size.part = "ring";
    ui_image(glow.object(), "Ring", {75, 75}, {96, 96}, look::kTitle, "ring");
}

// The rage meter under the hero's bar: five bars, the share filled, the +1/+2 figure and its
// fire.
RageManager& rage_meter(SceneObject& parent) {
    SceneObject& meter = ui_object(parent, "RageMeter", {270, 150}, {460, 40});
    pin(meter, PinX::Left, PinY::Top);
    auto& rage = meter.add_component<RageManager>();
    UiImage& fire =
        ui_image(meter, "FireRage", {230, 20}, {480, 60}, Color{1, 0.45f, 0.1f, 0.5f}, "glow");
    flicker(fire.object());
    fire.object().set_active(false);
    rage.FireRage = &fire.object();
    UiImage& progress =
        ui_image(meter, "Progress", {230, 36}, {450, 8}, Color{1, 0.3f, 0.2f, 1}, "rounded");
    progress.fill_method = engine::FillMethod::Horizontal;
    progress.fill_amount = 0;
    rage.ProgressBar = &progress.object();
    for (int i = 0; i < 5; ++i) {
        UiImage& bar = ui_image(meter, "Rage_" + std::to_string(i + 1),
                                {46.0f + 92.0f * static_cast<float>(i), 16}, {80, 22},
                                Color{0, 0, 0, 143.0f / 255.0f}, "rounded");
        bar.corner_radius = 8;
        add_look(bar.object(), "rage_bar");
        rage.rages_bars[static_cast<std::size_t>(i)] = &bar.object();
    }
    UiText& plus = ui_text(meter, "PlusAmount", {500, 16}, {100, 60}, "+1", 44, look::kMiss, true);
    plus.object().add_component<engine::UiGroup>();
    add_look(plus.object(), "plus_amount").rest_alpha = 0;
    rage.PlusAmount = &plus.object();
    return rage;
}

}  // namespace

FightPanel build_fight(SceneObject& canvas, World& world) {
    FightPanel out;
    SceneObject& in_game = ui_stretched(canvas, names::kInGame);
    out.root = &in_game;
    SceneObject& player_bar = health_bar(in_game, "PlayerHealthbar", 270, look::kHealthPlayer);
    SceneObject& enemy_bar = health_bar(in_game, "EnemyHealthbar", 810, look::kHealthEnemy);
    auto& hero_bar = player_bar.add_component<PlayerHealthBar>();
    hero_bar._Healthbar = player_bar.find("Fill")->get_component<engine::UiRect>();
    hero_bar.txt_hp = player_bar.find("HP")->get_component<UiText>();
    hero_bar.name_txt = player_bar.find("Name")->get_component<UiText>();
    hero_bar.name_txt->text = "Hero";
    if (world.hero) hero_bar.Player = world.hero->get_component<PlayerController>();
    auto& foe_bar = enemy_bar.add_component<EnemyHealthBar>();
    foe_bar._EnemyHealthBar = enemy_bar.find("Fill")->get_component<engine::UiRect>();
    foe_bar.EnemyHealth = enemy_bar.find("HP")->get_component<UiText>();
    out.current_enemy_name = enemy_bar.find("Name")->get_component<UiText>();
    RageManager& rage = rage_meter(in_game);
    rage.playerHealthBar = &hero_bar;
    hero_bar.rageManager = &rage;
    UiImage& rage_panel =
        ui_image(in_game, "RagePanel", {540, 960}, {1080, 1920}, Color{1, 0.35f, 0.05f, 0.12f});
    fill_screen(rage_panel.object());
    rage_panel.object().set_active(false);
    hero_bar.RagePanel = &rage_panel.object();
    // Rage sets the hero's bar ablaze and the blade (in the boss duel, the fists) on fire.
    UiImage& fire_loop =
        ui_image(in_game, "UIFireLoop", {270, 90}, {560, 130}, Color{1, 0.4f, 0.05f, 0.7f}, "glow");
    pin(fire_loop.object(), PinX::Left, PinY::Top);
    fire_loop.object().transform().set_sibling_index(player_bar.transform().sibling_index());
    flicker(fire_loop.object());
    fire_loop.object().set_active(false);
    hero_bar.UIFireLoop = &fire_loop.object();
    if (world.hero) {
        hero_bar.FireTrail = world.hero->find("FireTrail");
        hero_bar.FireTrail_punch1 = world.hero->find("FireTrail_punch1");
        hero_bar.FireTrail_punch2 = world.hero->find("FireTrail_punch2");
    }
    out.player_bar = &hero_bar;
    // The hero's own figures (damage taken, the heal) follow the hero on screen.
    if (world.hero)
        if (auto* fighter = world.hero->get_component<PlayerController>()) {
            SceneObject& above = ui_object(in_game, "PlayerCommentPanel", {540, 700}, {10, 10});
            auto& panel = above.add_component<CommentPanelWorldPosition>();
            panel.canvas = canvas.get_component<engine::Canvas>();
            panel.Enemy_to_Follow = world.hero;
            fighter->PlayerCommentPanel = &panel;
            fighter->PlayerHealthBar = &player_bar;
            fighter->playerHealthBar = &hero_bar;
            fighter->MinusAmountPrefab = figure_template("PlayerMinus", 84, look::kMiss);
            fighter->PlusTwentyPrefab = figure_template("PlusTwenty", 90, look::kHealthPlayer);
            if (SceneObject* fx = world.hero->find("HitFX"))
                fighter->PlayerHitFX = fx->get_component<engine::ParticleEffect>();
            if (SceneObject* fx = world.hero->find("DeathFX"))
                fighter->PlayerDeathFX = fx->get_component<engine::ParticleEffect>();
        }
    // The level under the hero's bar, on the sky: below the dots it would lie under their panel.
    out.level_label =
        &ui_text(in_game, "LevelLabel", {200, 205}, {320, 56}, "", 44, look::kTitle, true);
    out.level_label->alignment = engine::TextAlign::Left;
    out.level_label->outline_width = look::kSmallTextRim;
    pin(out.level_label->object(), PinX::Left, PinY::Top);
    // Beside it, the encounter track and the enemy slots.
    build_level_tracks(in_game, world);

    // The pattern prompt: its panel with three grids and their verdict flashes; the prompt
    // component sits on the hub.
    auto& prompt = world.hub->add_component<PatternsSpawner>();
    out.prompt = &prompt;
    UiImage& panel = ui_image(in_game, names::kPatternPanel, {540, 330}, {600, 191.258f},
                              look::kPanel, "rounded");
    panel.corner_radius = 30;
    // The prompt, its countdown and what is said of a trace hang under the top bar; the dots
    // stand on the bottom; the hints keep to the ground's face in the middle.
    pin(panel.object(), PinX::Center, PinY::Top);
    panel.object().add_component<engine::UiGroup>();
    add_look(panel.object(), "prompt_panel");
    prompt.ui_Background = panel.object().get_component<engine::UiRect>();
    engine::Ref<SceneObject>* grids[] = {&prompt.ui_Pattern1_grid, &prompt.ui_Pattern2_grid,
                                         &prompt.ui_Pattern3_grid};
    for (int g = 1; g <= 3; ++g)
        *grids[g - 1] = &prompt_grid(panel.object(), g);
    // Over the grids: a green pop for a code done, a red shake for an error.
    for (int g = 1; g <= 3; ++g) {
        UiImage& flash = ui_image(panel.object(), "Grid_" + std::to_string(g) + "_Flash",
                                  {100.0f + 200.0f * static_cast<float>(g - 1), 95.6f}, {170, 170},
                                  Color{1, 1, 1, 1}, "rounded");
        flash.corner_radius = 28;
        follow(flash.object(), *grids[g - 1]->get(), "flash");
    }
    panel.object().set_active(false);

    // The countdown: its bar is pinned at its left end, so it shortens towards the left.
    UiImage& timer =
        ui_image(in_game, names::kTimer, {540, 470}, {600, 22}, look::kBarBack, "rounded");
    timer.corner_radius = 11;
    pin(timer.object(), PinX::Center, PinY::Top);
    UiImage& bar = ui_image(timer.object(), "Bar", {300, 11}, {600, 22}, look::kTimer, "rounded");
    bar.corner_radius = 11;
    auto* bar_rect = bar.object().get_component<engine::UiRect>();
    bar_rect->set_pivot({0, 0.5f});
    bar_rect->set_anchored_position({0, bar_rect->anchored_position().y});
    auto& warn = bar.object().add_component<CountdownWarning>();
    warn.ample = look::kTimer;
    warn.late = look::kMiss;
    prompt.timer = &timer.object();
    prompt.timer_progress_bar = bar_rect;
    timer.object().set_active(false);

    // The praise comment and the time-out notice.
    UiText& praise = ui_text(in_game, "Comment", {540, 620}, {900, 120}, "", 90, look::kWin, true);
    pin(praise.object(), PinX::Center, PinY::Top);
    praise.object().add_component<engine::UiGroup>();
    add_look(praise.object(), "comment").rest_alpha = 0;
    auto& comment = praise.object().add_component<Comment>();
    comment.comment_txt = &praise;
    comment.good_comments = {"Good!", "Nice!", "Great!"};
    comment.perfect_comments = {"Perfect!", "Awesome!", "Amazing!", "Excellent!"};
    comment.TimerParent = &timer.object();
    comment.TimerProgressBar = bar_rect;
    comment.playerHealthbar = &hero_bar;
    comment.rageManager = &rage;
    UiText& timesup = ui_text(in_game, names::kTimesUp, {540, 540}, {900, 110}, "Time's up!", 84,
                              look::kMiss, true);
    pin(timesup.object(), PinX::Center, PinY::Top);
    prompt.timesup_notice = &timesup.object().add_component<TimedNotice>();
    timesup.object().set_active(false);
    SceneObject& figures = ui_object(in_game, "CPW", {540, 700}, {10, 10});

    // The draw area on its backdrop, with the flash between them and the placeholder shown
    // while the dots are away.
    UiImage& bg = ui_image(in_game, names::kDrawAreaBg, {540, look::kDrawAreaCenterY},
                           look::kDrawAreaPanel, look::kDrawAreaBg, "rounded");
    bg.corner_radius = 60;
    pin(bg.object(), PinX::Center, PinY::Bottom);
    UiImage& area_flash = ui_image(in_game, "DrawAreaFlash", {540, look::kDrawAreaCenterY},
                                   look::kDrawAreaPanel, Color{1, 1, 1, 1}, "rounded");
    area_flash.corner_radius = 60;
    pin(area_flash.object(), PinX::Center, PinY::Bottom);
    SceneObject& area = dot_grid(in_game, names::kDrawArea, {540, look::kDrawAreaCenterY},
                                 look::kDotSpacing, look::kDotSize, look::kDotChild, true);
    pin(area, PinX::Center, PinY::Bottom);
    auto& drawer = area.add_component<PatterDrawerNew>();
    wire_tracer(drawer, area, world);
    out.drawer = &drawer;
    add_look(bg.object(), "draw_area");
    drawer.drawArea_bg = bg.object().get_component<AnimationController>();
    follow(area_flash.object(), drawer.object(), "flash");
    UiImage& dummy = ui_image(in_game, names::kDrawAreaDummy, {540, look::kDrawAreaCenterY},
                              look::kDrawAreaPanel, look::kPlaceholder, "rounded");
    dummy.corner_radius = 60;
    pin(dummy.object(), PinX::Center, PinY::Bottom);
    dummy.object().set_active(false);
    out.placeholder = &dummy.object();
    pointer_marker(in_game);

    drawer.comment = praise.object().get_component<AnimationController>();
    drawer.drawAreaDisabled_Dummy = &dummy.object();
    drawer.Timer = &timer.object();
    drawer.CPW = &figures;
    auto& follow_enemy = figures.add_component<CommentPanelWorldPosition>();
    follow_enemy.canvas = canvas.get_component<engine::Canvas>();
    drawer.MinusAmount_Prefab = figure_template("MinusAmount", 84, look::kTitle);
    drawer.MinusAmountDeath_Prefab = figure_template("MinusAmountDeath", 110, look::kWin);
    drawer.MinusAmountRage_Prefab = figure_template("MinusAmountRage", 100, look::kMiss);
    drawer.PlayerHealthbar = &player_bar;
    drawer.EnemyHealthbar = &enemy_bar;
    timer.object().add_component<AttackTimer>().p = &drawer;

    // The first level's tutorial hints.
    engine::Ref<SceneObject>* hints[] = {&prompt.tuto_1, &prompt.tuto_2, &prompt.tuto_3};
    const char* texts[] = {"Start on the blue dot", "Trace the dots in order",
                           "Beat the countdown bar!"};
    for (int t = 0; t < 3; ++t) {
        UiText& hint = ui_text(in_game, "Tuto_" + std::to_string(t + 1), {540, 1005}, {1000, 100},
                               texts[t], 56, look::kTitle, true);
        hint.object().set_active(false);
        *hints[t] = &hint.object();
    }
    // The enemy slots share the hints' strip of ground: they step aside while a lesson shows.
    if (SceneObject* row = in_game.find(names::kSlots)) {
        if (!row->get_component<engine::UiGroup>()) row->add_component<engine::UiGroup>();
        auto& way = row->add_component<MakesWayFor>();
        for (auto* hint : hints)
            way.others.push_back(*hint);
    }
    in_game.set_active(false);
    return out;
}

}  // namespace content
