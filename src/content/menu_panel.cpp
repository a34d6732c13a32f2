// The main menu: the title, the level, and the unlock pattern's draw area.

#include "content/look.hpp"
#include "content/names.hpp"
#include "content/panels.hpp"
#include "content/ui_build.hpp"

namespace content {

MenuPanel build_menu(engine::SceneObject& canvas) {
    MenuPanel out;
    engine::SceneObject& menu = ui_stretched(canvas, names::kMainMenu);
    out.root = &menu;
    ui_text(menu, "Title", {540, 190}, {1000, 200}, "traceblade", 150, look::kTitle, true);
    out.level_label =
        &ui_text(menu, "LevelLabel", {540, 350}, {900, 120}, "Level 1", 90, look::kTitle, true);
    ui_text(menu, "StartHint", {540, 1005}, {1000, 100}, "Trace the pattern to start", 58,
            look::kTitle);
    ui_image(menu, "MenuDrawArea_bg", {540, look::kDrawAreaCenterY}, look::kDrawAreaPanel,
             look::kDrawAreaBg, "rounded")
        .corner_radius = 60;
    out.draw_area = &dot_grid(menu, "MenuDrawArea", {540, look::kDrawAreaCenterY},
                              look::kDotSpacing, look::kDotSize, look::kDotChild, true);
    return out;
}

}  // namespace content
