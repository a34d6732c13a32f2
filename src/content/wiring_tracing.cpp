#include <cmath>
#include <memory>

#include "combat/Comment.hpp"
#include "content/look.hpp"
#include "content/wiring.hpp"
#include "core/pattern_code.hpp"
#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/log.hpp"
#include "engine/templates.hpp"
#include "tracing/AttackTimer.hpp"
#include "tracing/DrawPattern.hpp"
#include "tracing/PatterDrawerNew.hpp"
#include "tracing/PatternsSpawner.hpp"
#include "tracing/PracticeTurns.hpp"
#include "tracing/UiPulse.hpp"

namespace content {

using engine::AnimationController;
using engine::ControllerBuilder;
using engine::ControllerDef;
using engine::SceneObject;

namespace {

// World units per canvas pixel: the canvas fills the view 1 unit in front of the camera.
float units_per_pixel() {
    return 2.0f * look::kCanvasDistance * std::tan(look::kCameraFov * 0.5f * engine::kDegToRad) /
           engine::Canvas::kReferenceHeight;
}

using Def = std::shared_ptr<const ControllerDef>;

// A state for each trigger, reached from any state and falling back to `rest` at its end
// (unless it holds, as a hide does).
struct Shot {
    const char* trigger;
    float length;
    bool holds = false;
};

Def build_def(const char* name, const char* rest, std::initializer_list<Shot> shots,
              const char* draw_on = nullptr) {
    ControllerBuilder b(name);
    for (const Shot& s : shots)
        b.trigger(s.trigger);
    b.state(rest, 1.0f, true);
    for (const Shot& s : shots) {
        auto st = b.state(s.trigger, s.length);
        if (draw_on && std::string(draw_on) == s.trigger) st.event(0.0f, "Draw");
        if (!s.holds) st.transition(rest).exit_time(1);
        b.any_state(s.trigger).if_trigger(s.trigger).can_transition_to_self();
    }
    return b.build();
}

const Def& dot_def() {
    static Def d = [] {
        ControllerBuilder b("dot");
        b.trigger("go");
        b.state("idle", 1.0f, true);
        b.state("pulse", 0.2f).transition("idle").exit_time(1);
        b.any_state("pulse").if_trigger("go").can_transition_to_self();
        return b.build();
    }();
    return d;
}

// The grid's "idle" is its rest state, reached by the trigger of the same name.
const Def& grid_def_with_idle() {
    static Def d = [] {
        ControllerBuilder b("prompt_grid");
        for (const char* t : {"show_normal", "correct", "error", "idle"})
            b.trigger(t);
        b.state("idle", 1.0f, true);
        b.state("show_normal", 0.25f).event(0.0f, "Draw").transition("shown").exit_time(1);
        // A verdict plays out whole: the reset that follows at once (the last code of a turn)
        // waits for it, so the done pop of the last grid is seen too.
        b.state("correct", 0.3f).transition("shown").exit_time(1);
        b.state("error", 0.35f).transition("shown").exit_time(1);
        b.state("shown", 1.0f, true).transition("idle").if_trigger("idle");
        for (const char* t : {"show_normal", "correct", "error"})
            b.any_state(t).if_trigger(t).can_transition_to_self();
        return b.build();
    }();
    return d;
}

const Def& backdrop_def() {
    static Def d = build_def("prompt_grid_backdrop", "shown", {{"hide", 0.2f, true}});
    return d;
}

const Def& panel_def() {
    static Def d =
        build_def("prompt_panel", "idle", {{"show", 0.2f}, {"error", 0.3f}, {"hide", 0.25f, true}});
    return d;
}

// The praise pops in on "go" and fades over its clip.
const Def& comment_def() {
    static Def d = build_def("comment", "idle", {{"go", 0.9f}});
    return d;
}

const Def& draw_area_def() {
    static Def d = build_def("draw_area", "idle", {{"good", 0.3f}, {"bad", 0.3f}});
    return d;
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

void add_pulse(SceneObject& o, const Def& def, std::vector<UiPulse::Entry> entries) {
    o.add_component<AnimationController>(def);
    o.add_component<UiPulse>().entries = std::move(entries);
}

void wire_grid(SceneObject& grid, int n) {
    const float u = units_per_pixel();
    // A backdrop as the grid's first child: the prompt folds it away when it resets or hides.
    SceneObject& backdrop = ui_object(grid, "bg", {70, 70}, {150, 150});
    backdrop.transform().set_as_first_sibling();
    add_pulse(backdrop, backdrop_def(), {{"hide", UiPulse::Curve::FoldX, 0}});

    auto& drawing = grid.add_component<DrawPattern>();
    drawing.canvasGroup = &grid.add_component<engine::UiGroup>();
    add_pulse(grid, grid_def_with_idle(), {{"show_normal", UiPulse::Curve::FadeIn, 0}});
    grid.get_component<UiPulse>()->fade = &grid.add_component<engine::UiGroup>();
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
        add_pulse(*dot, dot_def(), {{"pulse", UiPulse::Curve::Bump, 0.25f}});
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
    area->add_component<AnimationController>(draw_area_def());
    drawer.drawArea = area->get_component<AnimationController>();
    if (SceneObject* bg = child(*in_game, names::kDrawAreaBg)) {
        add_pulse(*bg, draw_area_def(),
                  {{"good", UiPulse::Curve::Bump, 0.04f}, {"bad", UiPulse::Curve::Bump, -0.05f}});
        drawer.drawArea_bg = bg->get_component<AnimationController>();
    }
    if (SceneObject* flash = in_game->find("DrawAreaFlash")) {
        auto& f = flash->add_component<UiStateFlash>();
        f.source = drawer.drawArea;
        f.entries = {{"good", look::kRight, 0.02f, 0}, {"bad", look::kWrong, 0, 30}};
    }
    if (SceneObject* praise = in_game->find("Comment")) {
        praise->add_component<AnimationController>(comment_def());
        auto& c = praise->add_component<Comment>();
        c.comment_txt = praise->get_component<engine::UiText>();
        c.good_comments = {"Good!", "Nice!", "Great!"};
        c.perfect_comments = {"Perfect!", "Awesome!", "Amazing!", "Excellent!"};
        auto& pop = praise->add_component<UiStateFlash>();
        pop.source = praise->get_component<AnimationController>();
        pop.entries = {{"go", look::kWin, 0.25f, 0}};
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
    panel->add_component<AnimationController>(panel_def());
    panel->add_component<engine::UiGroup>();
    // Fades only: the grids' lines are drawn in world space and must stay on their dots.
    panel->add_component<PanelFade>();
    engine::Ref<SceneObject>* grids[] = {&prompt.ui_Pattern1_grid, &prompt.ui_Pattern2_grid,
                                         &prompt.ui_Pattern3_grid};
    for (int g = 1; g <= 3; ++g) {
        SceneObject* grid = child(*panel, "Grid_" + std::to_string(g));
        if (!grid) continue;
        *grids[g - 1] = grid;
        wire_grid(*grid, g);
        if (SceneObject* flash = panel->find("Grid_" + std::to_string(g) + "_Flash")) {
            auto& f = flash->add_component<UiStateFlash>();
            f.source = grid->get_component<AnimationController>();
            f.entries = {{"correct", look::kRight, 0.18f, 0}, {"error", look::kWrong, 0, 14}};
        }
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
