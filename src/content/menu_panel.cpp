// The main menu: the title, the level, the level's unlock pattern in a grid of its own, and
// the draw area to trace it on.

#include "content/controllers.hpp"
#include "content/look.hpp"
#include "content/names.hpp"
#include "content/panels.hpp"
#include "content/tracing_parts.hpp"
#include "content/ui_build.hpp"
#include "engine/animation.hpp"
#include "tracing/PatternDrawerMainMenu.hpp"
#include "tracing/PatternSpawnerMainMenu.hpp"

namespace content {

MenuPanel build_menu(engine::SceneObject& canvas, World& world) {
    MenuPanel out;
    engine::SceneObject& menu = ui_stretched(canvas, names::kMainMenu);
    out.root = &menu;
    // Fades away when play starts.
    menu.add_component<engine::UiGroup>();
    add_look(menu, "menu_panel");
    // The title, the track and the level hang from the top; the dots stand on the bottom,
    // under the thumb; the unlock card and the tutorial stay by the hero in the middle.
    pin(ui_text(menu, "Title", {540, 140}, {1000, 170}, "traceblade", 126, look::kTitle, true)
            .object(),
        PinX::Center, PinY::Top);
    // Where the player is in the chapter, under the title.
    build_chapter_track(menu, world);
    out.level_label =
        &ui_text(menu, "LevelLabel", {540, 385}, {900, 110}, "LEVEL 1", 84, look::kTitle, true);
    pin(out.level_label->object(), PinX::Center, PinY::Top);
    // Between the level and the hero, leaving the strip above the dots to the tutorial.
    engine::UiText& start_hint = ui_text(menu, "StartHint", {540, 472}, {1000, 84},
                                         "Trace the pattern to start", 56, look::kTitle, true);
    start_hint.outline_width = look::kSmallTextRim;
    pin(start_hint.object(), PinX::Center, PinY::Top);
    out.open_only.push_back(&start_hint.object());
    // The unlock pattern, drawn as the fight prompt draws a code.
    engine::UiImage& card =
        ui_image(menu, names::kUnlockCard, {850, 655}, {200, 191.258f}, look::kPanel, "rounded");
    card.corner_radius = 30;
    out.open_only.push_back(&card.object());
    engine::SceneObject& grid = prompt_grid(card.object(), 1);
    grid.set_active(true);
    // Over the grid, as in the fight: a green pop when it is traced, a red shake when not.
    engine::UiImage& card_flash = ui_image(card.object(), "Flash", {100, 95.6f}, {170, 170},
                                           engine::Color{1, 1, 1, 1}, "rounded");
    card_flash.corner_radius = 28;
    follow(card_flash.object(), grid, "flash");
    // The draw area on its backdrop with the verdict's flash between them, as in the fight.
    engine::UiImage& bg = ui_image(menu, "MenuDrawArea_bg", {540, look::kDrawAreaCenterY},
                                   look::kDrawAreaPanel, look::kDrawAreaBg, "rounded");
    bg.corner_radius = 60;
    pin(bg.object(), PinX::Center, PinY::Bottom);
    engine::UiImage& area_flash =
        ui_image(menu, "MenuDrawAreaFlash", {540, look::kDrawAreaCenterY}, look::kDrawAreaPanel,
                 engine::Color{1, 1, 1, 1}, "rounded");
    area_flash.corner_radius = 60;
    pin(area_flash.object(), PinX::Center, PinY::Bottom);
    engine::SceneObject& area = dot_grid(menu, names::kMenuDrawArea, {540, look::kDrawAreaCenterY},
                                         look::kDotSpacing, look::kDotSize, look::kDotChild, true);
    pin(area, PinX::Center, PinY::Bottom);
    out.draw_area = &area;
    auto& spawner = area.add_component<PatternSpawnerMainMenu>();
    spawner.ui_Pattern1_grid = &grid;
    auto& tracer = area.add_component<PatternDrawerMainMenu>();
    wire_tracer(tracer, area, world);
    add_look(bg.object(), "draw_area");
    tracer.drawArea_bg = bg.object().get_component<engine::AnimationController>();
    follow(area_flash.object(), area, "flash");
    out.drawer = &tracer;
    // The first level's tracing tutorial, shown by the flow manager.
    // Where and as large as the fight's first tutorial hint.
    engine::UiText& tuto = ui_text(menu, "TutoPanel", {540, 1005}, {1000, 100},
                                   "Start on the blue dot", 56, look::kTitle, true);
    tuto.object().set_active(false);
    tracer.TutoPanel = &tuto.object();
    out.tutorial = &tuto.object();
    // In the start hint's place; the dots below fade back, and a button on the ground above
    // them (clear of the dots, where the tutorial would be) offers the nearest level that loads.
    engine::UiText& notice = ui_text(menu, names::kLevelError, {540, 452}, {1000, 100},
                                     "This level could not be loaded", 56, look::kMiss, true);
    notice.outline_width = look::kSmallTextRim;
    pin(notice.object(), PinX::Center, PinY::Top);
    notice.object().set_active(false);
    out.level_error = &notice.object();
    engine::UiImage& play = ui_image(menu, names::kLevelErrorPlay, {540, 990}, {760, 136},
                                     look::kButton, "rounded", true);
    play.corner_radius = 68;
    ui_text(play.object(), "Label", {380, 68}, {720, 120}, "Play level 1", 72, look::kTitle, true);
    play.object().set_active(false);
    out.level_error_play = &play.object();
    return out;
}

}  // namespace content
