// Cost of drawing a frame like the game's: the draw list from the scene, and painting it with
// SDL's software renderer at the default window size.
//
//   bench_render [benchmark flags]   run the benchmarks
//   bench_render --png out.png       write the benchmark frame to a picture and exit

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/effects.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "engine/visual.hpp"
#include "render/draw_list.hpp"
#include "render/offscreen_backend.hpp"

using namespace engine;

namespace {

struct GameLikeScene {
    Scene scene;
    FogSettings fog;
    Camera* camera = nullptr;
    Canvas* canvas = nullptr;

    GameLikeScene() {
        scene.set_service(&fog);
        fog.enabled = true;
        fog.color = Color::rgba8(40, 48, 84);
        fog.start = 12;
        fog.end = 60;

        SceneObject& cam = scene.create_object("Main Camera");
        cam.set_tag("MainCamera");
        cam.transform().set_position({1.5f, 2.2f, -9});
        cam.transform().set_euler_angles({6, 0, 0});
        camera = &cam.add_component<Camera>();
        camera->background_color = Color::rgba8(30, 36, 66);

        build_world();
        build_interface();
    }

    void build_world() {
        ControllerBuilder b("fighter");
        b.state("Idle", 1.2f, true);
        b.state("Run", 0.7f, true);
        b.state("Attack2", 0.9f);
        auto def = b.build();

        for (int i = 0; i < 10; ++i) {
            Visual& p = visual("Platform", Visual::Kind::Platform,
                               {-14.0f + static_cast<float>(i) * 4.2f, -0.5f - (i % 3) * 0.25f,
                                0.5f + (i % 2) * 1.5f},
                               {4, 1, 3}, Color::rgba8(70, 62, 88));
            p.secondary_color = Color::rgba8(96, 170, 120);
        }
        for (int i = 0; i < 4; ++i)  // distant hills
            visual("Hill", Visual::Kind::Sphere, {-20.0f + i * 14.0f, -2, 40}, {22, 18, 10},
                   Color::rgba8(52, 60, 104));

        Visual& hero = visual("Hero", Visual::Kind::Figure, {0, 0, 0}, {0.7f, 1.8f, 0.5f},
                              Color::rgba8(30, 34, 52));
        hero.style = "hero";
        hero.secondary_color = Color::rgba8(230, 60, 60);
        auto& ha = hero.object().add_component<AnimationController>(def);
        ha.play("Attack2", 0, 0.5f);

        Visual& enemy = visual("Enemy", Visual::Kind::Figure, {3, 0, 0}, {0.8f, 1.9f, 0.5f},
                               Color::rgba8(120, 30, 40));
        enemy.style = "enemy";
        enemy.facing = -1;
        enemy.secondary_color = Color::rgba8(255, 200, 60);
        auto& ea = enemy.object().add_component<AnimationController>(def);
        ea.play("Idle", 0, 0.3f);

        SceneObject& slash = scene.create_object("Slash");
        TrailLine& t = slash.add_component<TrailLine>();
        for (int i = 0; i < 12; ++i) {
            float a = 2.6f - i * 0.17f;
            t.points.push_back({0.3f + std::cos(a) * 1.1f, 1.1f + std::sin(a) * 1.1f, -0.1f});
        }
        t.start_width = 0.02f;
        t.end_width = 0.18f;
        t.start_color = {1, 1, 1, 0};
        t.end_color = {0.8f, 0.9f, 1, 0.9f};

        SceneObject& hit = scene.create_object("Hit");
        hit.transform().set_position({2.6f, 1.2f, -0.2f});
        ParticleEffect& fx = hit.add_component<ParticleEffect>();
        fx.start_color = Color::rgba8(255, 220, 120);
        fx.count = 16;
        fx.play();
    }

    Visual& visual(const char* name, Visual::Kind kind, Vec3 at, Vec3 size, Color c) {
        SceneObject& o = scene.create_object(name);
        o.transform().set_position(at);
        Visual& v = o.add_component<Visual>();
        v.kind = kind;
        v.size = size;
        v.color = c;
        return v;
    }

    UiRect& rect(SceneObject& parent, const char* name, PixelRect r) {
        SceneObject& o = scene.create_object(name, &parent);
        UiRect& rt = o.add_component<UiRect>();
        rt.set_size(r.w, r.h);
        // Positions are given on the canvas; anchors sit at the parent's centre.
        Vec2 pc = Canvas::kReferenceSize * 0.5f;
        if (UiRect* pr = parent.get_component<UiRect>()) pc = pr->rect_in_canvas().center();
        rt.set_anchored_position({r.center().x - pc.x, pc.y - r.center().y});
        return rt;
    }
    UiImage& image(SceneObject& parent, const char* name, PixelRect r, Color c,
                   const char* sprite = "") {
        UiImage& img = rect(parent, name, r).object().add_component<UiImage>();
        img.color = c;
        img.sprite = sprite;
        return img;
    }
    UiText& text(SceneObject& parent, const char* name, PixelRect r, const char* s, float size,
                 Color c = {1, 1, 1, 1}) {
        UiText& t = rect(parent, name, r).object().add_component<UiText>();
        t.text = s;
        t.font_size = size;
        t.color = c;
        t.bold = true;
        return t;
    }

    void build_interface() {
        canvas = &Canvas::create(scene);
        canvas->set_placement(CanvasPlacement::in_front_of(camera->transform().position(),
                                                           camera->transform().rotation(),
                                                           camera->field_of_view, 2));
        SceneObject& root = canvas->object();

        // Health bars, rage meter, labels.
        const Color frame = Color::rgba8(20, 20, 30, 200);
        for (int side = 0; side < 2; ++side) {
            float x = side == 0 ? 40.0f : 580.0f;
            image(root, "HealthBack", {x, 60, 460, 44}, frame, "bar");
            UiImage& fill =
                image(root, "HealthFill", {x + 6, 66, 448, 32},
                      side == 0 ? Color::rgba8(80, 220, 120) : Color::rgba8(230, 70, 70), "bar");
            fill.fill_method = FillMethod::Horizontal;
            fill.fill_amount = side == 0 ? 0.8f : 0.45f;
            text(root, "HealthText", {x, 110, 460, 40}, side == 0 ? "100" : "45", 34);
        }
        image(root, "RageBack", {40, 170, 1000, 30}, frame, "bar");
        UiImage& rage =
            image(root, "RageFill", {44, 174, 992, 22}, Color::rgba8(255, 170, 40), "bar");
        rage.fill_method = FillMethod::Horizontal;
        rage.fill_amount = 0.6f;
        text(root, "Level", {0, 220, 1080, 80}, "LEVEL 3", 64);
        text(root, "Enemies", {820, 230, 220, 60}, "2 / 5", 40);

        // The prompt: three small grids of nine dots with their preview lines.
        SceneObject& prompt = rect(root, "Prompt", {90, 320, 900, 330}).object();
        prompt.add_component<UiImage>().color = Color::rgba8(16, 18, 34, 210);
        prompt.get_component<UiImage>()->sprite = "rounded";
        prompt.get_component<UiImage>()->corner_radius = 40;
        for (int g = 0; g < 3; ++g) {
            float gx = 140 + g * 290.0f, gy = 370;
            UiRect& grid = rect(prompt, "Grid", {gx, gy, 220, 220});
            TrailLine& line = grid.object().add_component<TrailLine>();
            for (int d = 0; d < 9; ++d) {
                float cx = gx + 30 + (d % 3) * 80.0f, cy = gy + 30 + (d / 3) * 80.0f;
                image(grid.object(), "Dot", {cx - 18, cy - 18, 36, 36}, {1, 1, 1, 0.9f}, "circle");
                // The preview line runs through every other dot, in the grid's own space.
                if (d % 2 == 0) line.points.push_back({cx - (gx + 110), (gy + 110) - cy, 0});
            }
            line.use_world_space = false;
            line.start_width = line.end_width = 10;
            line.start_color = line.end_color = Color::rgba8(255, 200, 60);
        }
        UiImage& countdown =
            image(root, "Countdown", {940, 600, 100, 100}, Color::rgba8(255, 90, 90), "ring");
        countdown.fill_method = FillMethod::Radial360;
        countdown.fill_origin = 2;
        countdown.fill_amount = 0.7f;

        // The draw area: nine large dots.
        SceneObject& area = rect(root, "Draw Area", {90, 1080, 900, 760}).object();
        UiImage& panel = area.add_component<UiImage>();
        panel.sprite = "rounded";
        panel.corner_radius = 60;
        panel.color = Color::rgba8(10, 12, 24, 150);
        for (int d = 0; d < 9; ++d) {
            float cx = 240 + (d % 3) * 300.0f, cy = 1220 + (d / 3) * 240.0f;
            image(area, "Dot_ring", {cx - 75, cy - 75, 150, 150}, {1, 1, 1, 0.85f}, "ring");
            image(area, "Dot_core", {cx - 30, cy - 30, 60, 60},
                  d == 0 || d == 4 ? Color::rgba8(255, 200, 60) : Color{1, 1, 1, 1}, "circle");
        }
        SceneObject& trace = scene.create_object("Trace", &area);
        TrailLine& tl = trace.add_component<TrailLine>();
        tl.use_world_space = false;
        tl.points = {{-300, 240, 0}, {0, 0, 0}, {300, -240, 0}};
        tl.start_width = tl.end_width = 28;
        tl.start_color = Color::rgba8(255, 200, 60);
        tl.end_color = Color::rgba8(255, 120, 40);

        UiText& comment = text(root, "Comment", {140, 700, 800, 140}, "PERFECT!", 110);
        UiGradient& grad = comment.object().add_component<UiGradient>();
        grad.stops = {{0, Color::rgba8(255, 240, 120)}, {1, Color::rgba8(255, 120, 40)}};
        text(root, "Damage", {700, 860, 200, 80}, "-25", 64, Color::rgba8(255, 80, 80));
    }
};

GameLikeScene& game() {
    static GameLikeScene g;
    return g;
}

void BM_RenderBuildDrawList(benchmark::State& state) {
    GameLikeScene& g = game();
    render::DrawList list;
    render::Frame frame = render::Frame::letterboxed({540, 960});
    for (auto _ : state) {
        render::build_draw_list(g.scene, list, frame);
        benchmark::DoNotOptimize(list.size());
    }
    state.counters["commands"] = static_cast<double>(list.size());
}
BENCHMARK(BM_RenderBuildDrawList)->Unit(benchmark::kMicrosecond);

void BM_RenderPaintSoftware(benchmark::State& state) {
    GameLikeScene& g = game();
    render::OffscreenBackend screen(540, 960);
    render::DrawList list;
    render::build_draw_list(g.scene, list, screen.frame());
    screen.painter().options().antialias = std::getenv("TB_NOAA") == nullptr;
    screen.paint(list);  // warm the text cache
    for (auto _ : state)
        screen.paint(list);
    state.counters["commands"] = static_cast<double>(list.size());
}
BENCHMARK(BM_RenderPaintSoftware)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--png") == 0) {
            render::OffscreenBackend screen(540, 960);
            render::DrawList list;
            render::build_draw_list(game().scene, list, screen.frame());
            screen.paint(list);
            return screen.save_png(argv[i + 1]) ? 0 : 1;
        }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::printf("targets: draw-list build under 50 us, software paint under 4 ms\n");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
