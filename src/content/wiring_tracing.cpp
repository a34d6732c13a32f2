#include <cmath>
#include <memory>

#include "combat/Comment.hpp"
#include "content/controllers.hpp"
#include "content/look.hpp"
#include "content/wiring.hpp"
#include "core/pattern_code.hpp"
#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/log.hpp"
#include "engine/templates.hpp"
#include "engine/ui_look.hpp"
#include "presentation/CountdownWarning.hpp"
#include "presentation/TimedNotice.hpp"
#include "tracing/AttackTimer.hpp"
#include "tracing/DrawPattern.hpp"
#include "tracing/PatterDrawerNew.hpp"
#include "tracing/PatternsSpawner.hpp"
#include "tracing/PracticeTurns.hpp"

namespace content {

using engine::AnimationController;
using engine::SceneObject;

namespace {

// World units per canvas pixel: the canvas fills the view 1 unit in front of the camera.
float units_per_pixel() {
    return 2.0f * look::kCanvasDistance * std::tan(look::kCameraFov * 0.5f * engine::kDegToRad) /
           engine::Canvas::kReferenceHeight;
}

engine::Template trail_template(const char* name, float width, engine::Color colour,
                                const char* material) {
    return engine::Template(name, [=](SceneObject& root) {
        auto& t = root.add_component<engine::TrailLine>();
        t.start_width = t.end_width = width;
        t.start_color = t.end_color = colour;
        t.material = material;
    });
}

SceneObject* child(SceneObject& parent, const std::string& path) {
    SceneObject* o = parent.find(path);
    if (!o) engine::log_error("game scene: " + parent.path() + " has no " + path);
    return o;
}

// A controller from the content files, and the look its states declare on this object.
engine::UiLook& add_look(SceneObject& o, const char* controller) {
    add_controller(o, controller);
    return o.add_component<engine::UiLook>();
}

// An object that shows a named part of another object's controller (a flash over a panel).
void follow(SceneObject& o, SceneObject& leader, const char* part) {
    auto& look = o.add_component<engine::UiLook>();
    look.source = leader.get_component<AnimationController>();
    look.part = part;
    look.rest_alpha = 0;
}

void wire_grid(SceneObject& grid, int n) {
    const float u = units_per_pixel();
    // A backdrop as the grid's first child: the prompt folds it away when it resets or hides.
    SceneObject& backdrop = ui_object(grid, "bg", {70, 70}, {150, 150});
    backdrop.transform().set_as_first_sibling();
    add_look(backdrop, "prompt_grid_backdrop");

    auto& drawing = grid.add_component<DrawPattern>();
    drawing.canvasGroup = &grid.add_component<engine::UiGroup>();
    // Grids fade rather than scale: their lines are drawn in world space from the dots'
    // positions, and a scaled grid would leave them off the dots.
    add_look(grid, "prompt_grid").group = &grid.add_component<engine::UiGroup>();
    for (int i = 0; i < 9; ++i)
        drawing.dots[i] = grid.find(core::dot_name(i));
    drawing.Arrow = grid.find("Arrow");
    drawing.StartMark = grid.find("StartMark");
    drawing.DonePanel = grid.find("DonePanel");
    drawing.parent = grid.find("Lines");
    drawing.bg = &backdrop;
    drawing.first = n == 1;
    drawing.trailPrefab = trail_template("PatternLine", 8 * u, look::kDotLater, "moving");
}

}  // namespace

void wire_tracing(SceneObject& hub, const SceneSettings& settings) {
    engine::Scene& scene = hub.scene();
    SceneObject* in_game = child(hub, std::string(names::kCanvas) + "/" + names::kInGame);
    if (!in_game) return;
    SceneObject* area = child(*in_game, names::kDrawArea);
    SceneObject* panel = child(*in_game, names::kPatternPanel);
    if (!area || !panel) return;
    const float u = units_per_pixel();

    // The fight draw area.
    auto& drawer = area->add_component<PatterDrawerNew>();
    engine::Ref<PatterDrawerNew> drawer_ref(drawer);
    drawer.trailPrefab = trail_template("CurrentTrail", 0.012f, look::kDotLater, "trail");
    drawer.trailPrefab2 =
        trail_template("CursorTrail", 0.009f, engine::Color{1, 0, 0, 0.6f}, "trail");
    drawer.trail_Cam = hub.get_component<engine::Camera>();
    drawer.distanceFromCamera = look::kCanvasDistance;
    for (int i = 0; i < 9; ++i) {
        SceneObject* dot = child(*area, core::dot_name(i));
        if (!dot) continue;
        drawer.Dots[i] = dot;
        if (SceneObject* c = dot->find("Child"))
            drawer.Dots_Child[i] = c->get_component<engine::UiRect>();
        add_look(*dot, "dot");
        auto& burst = dot->add_component<engine::ParticleEffect>();
        burst.start_size = 24 * u;
        burst.speed = 600 * u;
        if (auto* img = dot->get_component<engine::UiImage>()) {
            // Bound to the primary pointer only: a resting thumb or a second finger sliding
            // over the panel must not touch the trace.
            img->on_pointer_down = [drawer_ref, i](const engine::PointerEvent& ev) {
                if (ev.pointer_id == 0 && drawer_ref) drawer_ref->Clicked_Dot_first(i);
            };
            img->on_pointer_enter = [drawer_ref, i](const engine::PointerEvent& ev) {
                if (ev.pointer_id == 0 && drawer_ref) drawer_ref->Clicked_Dot(i);
            };
        }
        drawer.Touch_VFX[i] = dot->get_component<engine::ParticleEffect>();
    }
    // The panel itself only carries the states: scaling it would shift the judged trail off
    // its dots; the backdrop shows the motion.
    drawer.drawArea = &add_controller(*area, "draw_area");
    if (SceneObject* bg = child(*in_game, names::kDrawAreaBg)) {
        add_look(*bg, "draw_area");
        drawer.drawArea_bg = bg->get_component<AnimationController>();
    }
    if (SceneObject* flash = in_game->find("DrawAreaFlash")) follow(*flash, *area, "flash");
    if (SceneObject* praise = in_game->find("Comment")) {
        add_look(*praise, "comment").rest_alpha = 0;
        auto& c = praise->add_component<Comment>();
        c.comment_txt = praise->get_component<engine::UiText>();
        c.good_comments = {"Good!", "Nice!", "Great!"};
        c.perfect_comments = {"Perfect!", "Awesome!", "Amazing!", "Excellent!"};
        drawer.comment = praise->get_component<AnimationController>();
    }
    drawer.drawAreaDisabled_Dummy = in_game->find(names::kDrawAreaDummy);
    drawer.Timer = in_game->find(names::kTimer);
    drawer.CPW = in_game->find("CPW");
    drawer.PlayerHealthbar = in_game->find("PlayerHealthbar");
    drawer.EnemyHealthbar = in_game->find("EnemyHealthbar");
    for (SceneObject* r : scene.roots())
        if (r->name() == names::kPlayer) drawer.Player = r;

    // The prompt, on the hub.
    auto& prompt = hub.add_component<PatternsSpawner>();
    prompt.ui_Background = panel->get_component<engine::UiRect>();
    // Fades only: the grids' lines are drawn in world space and must stay on their dots.
    panel->add_component<engine::UiGroup>();
    add_look(*panel, "prompt_panel");
    engine::Ref<SceneObject>* grids[] = {&prompt.ui_Pattern1_grid, &prompt.ui_Pattern2_grid,
                                         &prompt.ui_Pattern3_grid};
    for (int g = 1; g <= 3; ++g) {
        SceneObject* grid = child(*panel, "Grid_" + std::to_string(g));
        if (!grid) continue;
        *grids[g - 1] = grid;
        wire_grid(*grid, g);
        if (SceneObject* flash = panel->find("Grid_" + std::to_string(g) + "_Flash"))
            follow(*flash, *grid, "flash");
    }
    prompt.timer = in_game->find(names::kTimer);
    if (prompt.timer)
        if (SceneObject* bar = prompt.timer->find("Bar")) {
            // Pinned at its left end, so the bar shortens towards the left as time runs out.
            auto* rect = bar->get_component<engine::UiRect>();
            rect->set_pivot({0, 0.5f});
            rect->set_anchored_position({0, rect->anchored_position().y});
            prompt.timer_progress_bar = rect;
            auto& warn = bar->add_component<CountdownWarning>();
            warn.ample = look::kTimer;
            warn.late = look::kMiss;
        }
    if (SceneObject* notice = in_game->find("TimesUp"))
        prompt.timesup_notice = &notice->add_component<TimedNotice>();
    if (SceneObject* praise = in_game->find("Comment"))
        if (auto* c = praise->get_component<Comment>()) {
            c->TimerParent = prompt.timer;
            c->TimerProgressBar = prompt.timer_progress_bar;
        }
    prompt.tuto_1 = in_game->find("Tuto_1");
    prompt.tuto_2 = in_game->find("Tuto_2");
    prompt.tuto_3 = in_game->find("Tuto_3");
    if (prompt.timer) prompt.timer->add_component<AttackTimer>().p = drawer_ref;

    if (settings.practice_codes.empty()) return;

    // Practice: straight into the fight panel with the given turn.
    if (SceneObject* menu = child(hub, std::string(names::kCanvas) + "/" + names::kMainMenu))
        menu->set_active(false);
    in_game->set_active(true);
    auto& practice = hub.add_component<PracticeTurns>();
    practice.spawner = &prompt;
    practice.drawer = drawer_ref;
    practice.placeholder = drawer.drawAreaDisabled_Dummy;
    for (const std::string& code : settings.practice_codes) {
        if (auto error = core::check_code("practice", code)) {
            engine::log_error(*error);
            continue;
        }
        practice.codes.push_back(code);
    }
    if (practice.codes.size() > 3)
        engine::log_error("practice: " + std::to_string(practice.codes.size()) +
                          " codes; a turn holds one to three");
}

}  // namespace content
