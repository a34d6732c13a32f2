// What a player reads off the real game screen, painted at phone size by the game's own
// rasteriser: labels stand out from whatever lies behind them, the draw area's dots stand apart
// from each other and from their panel (also to red-blind eyes), and the layout keeps the
// prompt, the countdown, the fighters and the dot panel out of each other's way.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "combat/PlayerHealthBar.hpp"
#include "content/game_scene.hpp"
#include "engine/animation.hpp"
#include "engine/camera.hpp"
#include "engine/physics.hpp"
#include "engine/ui.hpp"
#include "engine/visual.hpp"
#include "render/draw_list.hpp"
#include "render/offscreen_backend.hpp"
#include "support/game_fixture.hpp"
#include "tracing/PatternsSpawner.hpp"

using engine::Color;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using render::Rgba8;

namespace {

// ---------------------------------------------------------------- colour science

struct Linear {
    double r = 0, g = 0, b = 0;
};

double to_linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

Linear linear(Rgba8 p) {
    return {to_linear(p.r / 255.0), to_linear(p.g / 255.0), to_linear(p.b / 255.0)};
}

Linear linear(Color c) {
    return {to_linear(c.r), to_linear(c.g), to_linear(c.b)};
}

enum class Vision { Normal, Protanopia, Deuteranopia };
const char* name_of(Vision v) {
    return v == Vision::Normal ? "normal" : v == Vision::Protanopia ? "protanopia" : "deuteranopia";
}

// Machado, Oliveira and Fernandes (2009), severity 1.0, on linear RGB.
Linear seen_by(Linear c, Vision v) {
    static constexpr double kProtan[9] = {0.152286, 1.052583,  -0.204868, 0.114503, 0.786281,
                                          0.099216, -0.003882, -0.048116, 1.051998};
    static constexpr double kDeutan[9] = {0.367322, 0.860646,  -0.227968, 0.280085, 0.672501,
                                          0.047413, -0.011820, 0.042940,  0.968881};
    if (v == Vision::Normal) return c;
    const double* m = v == Vision::Protanopia ? kProtan : kDeutan;
    auto row = [&](int i) {
        return std::clamp(m[3 * i] * c.r + m[3 * i + 1] * c.g + m[3 * i + 2] * c.b, 0.0, 1.0);
    };
    return {row(0), row(1), row(2)};
}

double luminance(Linear c) {
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

// WCAG contrast ratio, 1 to 21.
double contrast(Linear a, Linear b, Vision v = Vision::Normal) {
    double la = luminance(seen_by(a, v)), lb = luminance(seen_by(b, v));
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// ---------------------------------------------------------------- the game screen

constexpr int kWidth = 1080, kHeight = 1920;  // a phone's screen: canvas pixels are pixels

struct Picture {
    std::vector<Rgba8> px;
    Rgba8 at(int x, int y) const {
        x = std::clamp(x, 0, kWidth - 1);
        y = std::clamp(y, 0, kHeight - 1);
        return px[static_cast<std::size_t>(y * kWidth + x)];
    }
    Rgba8 at(Vec2 p) const { return at(static_cast<int>(p.x), static_cast<int>(p.y)); }
};

class GameScreen : public support::GameFixture {
public:
    // The game scene; with codes, in practice (the in-game panel open), else at the menu.
    void build(std::vector<std::string> codes = {}) {
        content::SceneSettings settings;
        settings.practice_codes = std::move(codes);
        build_world(settings);
        frames(2);
    }
    using GameFixture::frames;
    using GameFixture::scene;
    SceneObject* ui(const std::string& path) const {
        SceneObject* o = scene().find("Main Camera/Canvas/" + path);
        EXPECT_NE(o, nullptr) << path;
        return o;
    }
    engine::PixelRect rect(const std::string& path) const {
        SceneObject* o = ui(path);
        return o ? o->get_component<engine::UiRect>()->rect_in_canvas() : engine::PixelRect{};
    }

    // A text as drawn: what it says and its size in pixels of the phone-sized screen.
    struct DrawnText {
        std::string text;
        float size;
    };
    Picture paint(std::vector<DrawnText>* texts = nullptr) {
        render::DrawList list;
        render::build_draw_list(scene(), list, screen().frame());
        if (texts)
            for (const render::Command& c : list.commands())
                if (c.kind == render::CommandKind::Text && c.color.a > 0.05f)
                    texts->push_back({std::string(list.text(c)), c.text_size});
        screen().paint(list);
        Picture p;
        p.px.resize(static_cast<std::size_t>(kWidth * kHeight));
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                p.px[static_cast<std::size_t>(y * kWidth + x)] = screen().pixel(x, y);
        return p;
    }
    bool has_font() { return screen().painter().has_font(); }

private:
    render::OffscreenBackend& screen() {
        if (!screen_) screen_ = std::make_unique<render::OffscreenBackend>(kWidth, kHeight);
        return *screen_;
    }
    std::unique_ptr<render::OffscreenBackend> screen_;
};

// ---------------------------------------------------------------- text

// How well a label reads: the contrast between its glyphs' colour and what touches them four
// pixels out (an outline when there is one, else the backdrop), over the edge of every glyph. A
// thinner rim is lost on a phone's dense screen, so it does not count.
struct Legibility {
    int ink = 0;                // pixels of the glyphs' own colour
    double readable_share = 0;  // of the edge pixels, those at 4.5:1 or better
    double median = 0;          // contrast of the median edge pixel
};

Legibility legibility(const Picture& with, const Picture& without, engine::PixelRect box,
                      Color text) {
    // A margin for the outline around glyphs that touch the box.
    const int x0 = std::max(0, static_cast<int>(box.x) - 16);
    const int y0 = std::max(0, static_cast<int>(box.y) - 16);
    const int x1 = std::min(kWidth, static_cast<int>(box.x + box.w) + 16);
    const int y1 = std::min(kHeight, static_cast<int>(box.y + box.h) + 16);
    const int w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return {};
    const Rgba8 want = render::to_rgba8(text.with_alpha(1));
    auto diff = [](Rgba8 a, Rgba8 b) {
        return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
    };
    std::vector<char> ink(static_cast<std::size_t>(w * h), 0);
    Legibility out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Rgba8 p = with.at(x, y);
            bool glyph = x >= box.x && x < box.x + box.w && y >= box.y && y < box.y + box.h &&
                         diff(p, without.at(x, y)) > 24 && diff(p, want) <= 40;
            if (glyph) {
                ink[static_cast<std::size_t>((y - y0) * w + (x - x0))] = 1;
                ++out.ink;
            }
        }
    auto dilate = [&](const std::vector<char>& m) {
        std::vector<char> d(m.size(), 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool any = false;
                for (int dy = -1; dy <= 1 && !any; ++dy)
                    for (int dx = -1; dx <= 1 && !any; ++dx) {
                        int xx = x + dx, yy = y + dy;
                        any = xx >= 0 && yy >= 0 && xx < w && yy < h &&
                              m[static_cast<std::size_t>(yy * w + xx)];
                    }
                d[static_cast<std::size_t>(y * w + x)] = any;
            }
        return d;
    };
    const std::vector<char> one = dilate(ink), two = dilate(one), three = dilate(two),
                            four = dilate(three);
    std::vector<double> edge;
    const Linear fill = linear(text);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::size_t i = static_cast<std::size_t>(y * w + x);
            if (four[i] && !three[i])
                edge.push_back(contrast(fill, linear(with.at(x0 + x, y0 + y))));
        }
    if (edge.empty()) return out;
    std::sort(edge.begin(), edge.end());
    out.median = edge[edge.size() / 2];
    out.readable_share =
        static_cast<double>(edge.end() - std::lower_bound(edge.begin(), edge.end(), 4.5)) /
        static_cast<double>(edge.size());
    return out;
}

// Canvas pixels: the least a player can read at arm's length on a phone.
constexpr float kSmallestText = 36;

// A screen of the game and the labels shown on it (paths under the canvas).
struct LabelScreen {
    const char* name;
    std::vector<std::string> practice;  // empty: the menu
    std::function<void(GameScreen&, SceneObject& canvas)> show;
    std::vector<std::string> labels;
};

void activate(SceneObject& canvas, const std::string& path, bool on = true) {
    SceneObject* o = canvas.find(path);
    ASSERT_NE(o, nullptr) << path;
    o->set_active(on);
}

TEST_F(GameScreen, EveryLabelReadsAgainstWhatIsBehindIt) {
    if (!has_font()) GTEST_SKIP() << "no font on this machine";
    const LabelScreen screens[] = {
        {"menu",
         {},
         [](GameScreen&, SceneObject& c) { activate(c, "MainMenu/TutoPanel"); },
         {"MainMenu/Title", "MainMenu/LevelLabel", "MainMenu/StartHint", "MainMenu/TutoPanel"}},
        {"in game",
         {"0148"},
         [](GameScreen&, SceneObject& c) {
             // Practice names no level; the flow manager writes this in a level.
             SceneObject* label = c.find("InGame/LevelLabel");
             ASSERT_NE(label, nullptr);
             label->get_component<engine::UiText>()->text = "LEVEL 28";
             // The hero's bar, as an encounter shows it.
             activate(c, "InGame/PlayerHealthbar");
         },
         {"InGame/LevelLabel", "InGame/PlayerHealthbar/Name", "InGame/PlayerHealthbar/HP"}},
        {"rage",
         {"0148"},
         [](GameScreen& g, SceneObject& c) {
             SceneObject* bar = c.find("InGame/PlayerHealthbar");
             ASSERT_NE(bar, nullptr);
             bar->set_active(true);
             bar->get_component<PlayerHealthBar>()->Rage();
             g.frames(20);
         },
         {"InGame/PlayerHealthbar/Name", "InGame/PlayerHealthbar/HP"}},
        {"first hint",
         {"0148"},
         [](GameScreen&, SceneObject& c) { activate(c, "InGame/Tuto_1"); },
         {"InGame/Tuto_1"}},
        {"second hint",
         {"0148"},
         [](GameScreen&, SceneObject& c) { activate(c, "InGame/Tuto_2"); },
         {"InGame/Tuto_2"}},
        {"third hint",
         {"0148"},
         [](GameScreen&, SceneObject& c) { activate(c, "InGame/Tuto_3"); },
         {"InGame/Tuto_3"}},
        {"praise",
         {"0148"},
         [](GameScreen& g, SceneObject& c) {
             // Caught as it pops in, fully seen.
             SceneObject* praise = c.find("InGame/Comment");
             ASSERT_NE(praise, nullptr);
             praise->get_component<engine::UiText>()->text = "Perfect!";
             praise->get_component<engine::AnimationController>()->set_trigger("go");
             g.frames(15);
         },
         {"InGame/Comment"}},
        {"time's up",
         {"0148"},
         [](GameScreen& g, SceneObject&) {
             auto* prompt = g.scene().find("Main Camera")->get_component<PatternsSpawner>();
             ASSERT_NE(prompt, nullptr);
             prompt->anim_timesup();
         },
         {"InGame/TimesUp"}},
        {"boss",
         {"0148"},
         [](GameScreen&, SceneObject& c) {
             activate(c, "BossFight");
             activate(c, "BossFight/SwipeArea");
             activate(c, "BossFight/SwipeBar");
         },
         {"BossFight/BossLabel", "BossFight/SwipeArea/SwipeHint/Swipe",
          "BossFight/SwipeArea/SwipeHint/HowTo", "BossFight/SwipeBar/Label"}},
        {"win",
         {"0148"},
         [](GameScreen&, SceneObject& c) {
             activate(c, "Win");
             activate(c, "Win/NextButton");  // as it comes, a moment after the screen
         },
         {"Win/WinTitle", "Win/NextButton/Label"}},
        {"game over",
         {"0148"},
         [](GameScreen&, SceneObject& c) {
             activate(c, "GameOver");
             activate(c, "GameOver/Retry");
         },
         {"GameOver/GameOverTitle", "GameOver/Retry/Label"}},
        {"lost duel",
         {"0148"},
         [](GameScreen&, SceneObject& c) {
             activate(c, "GameOver");
             activate(c, "GameOver/Reason");
             activate(c, "GameOver/Retry");
         },
         {"GameOver/GameOverTitle", "GameOver/Reason", "GameOver/Retry/Label"}},
    };
    // Every chapter's look: its sky, backdrops and ground lie behind the same labels.
    for (int chapter = 1; chapter <= 3; ++chapter)
        for (const LabelScreen& screen : screens) {
            SCOPED_TRACE("chapter " + std::to_string(chapter) + ", " + screen.name);
            store_before_build("Chapter", chapter);
            build(screen.practice);
            frames(30);
            SceneObject* canvas = scene().find("Main Camera/Canvas");
            ASSERT_NE(canvas, nullptr);
            screen.show(*this, *canvas);
            frames(1);
            std::vector<DrawnText> drawn;
            const Picture with = paint(&drawn);
            // Whatever the screen shows in words is big enough to read on a phone.
            for (const DrawnText& t : drawn)
                EXPECT_GE(t.size, kSmallestText) << "\"" << t.text << "\" is drawn too small";
            std::vector<engine::UiText*> texts;
            for (const std::string& path : screen.labels) {
                SceneObject* o = canvas->find(path);
                ASSERT_NE(o, nullptr) << path;
                auto* t = o->get_component<engine::UiText>();
                ASSERT_NE(t, nullptr) << path;
                ASSERT_TRUE(o->active_in_hierarchy()) << path;
                texts.push_back(t);
                t->set_enabled(false);
            }
            const Picture without = paint();
            for (std::size_t i = 0; i < texts.size(); ++i) {
                engine::UiText& t = *texts[i];
                t.set_enabled(true);
                Legibility l = legibility(with, without, t.rect()->rect_in_canvas(),
                                          engine::effective_color(t));
                EXPECT_GT(l.ink, 100) << screen.labels[i] << ": the label is drawn";
                EXPECT_GE(l.readable_share, 0.9)
                    << screen.labels[i] << " \"" << t.text << "\": median contrast " << l.median;
            }
        }
}

// ---------------------------------------------------------------- the dots

// A dot as it is painted, read along a ray from its centre up and to the right, a direction
// that a trace between neighbours never covers.
struct DotLook {
    Linear core;  // the middle
    Linear body;  // between the middle and the edge
    Linear rim;   // the edge
};

TEST_F(GameScreen, DotsStandApartFromEachOtherAndThePanelForEveryEye) {
    build({"0148"});
    frames(48);  // the prompt shows its codes
    auto centre = [&](int i) {
        return rect("InGame/DrawArea/Dot_" + std::to_string(i + 1)).center();
    };
    auto press = [&](bool down, int i) {
        if (down)
            scene().input.pointer_down_at(centre(i));
        else
            scene().input.pointer_move_to(centre(i));
        frames(1);
    };
    // A trace in progress: the first dot, then two more; the finger rests on the last.
    press(true, 0);
    press(false, 1);
    press(false, 4);
    frames(45);  // the touch bursts and pops are over
    ASSERT_TRUE(scene().input.pointer_held());

    const Picture shot = paint();
    auto look = [&](int i) {
        SceneObject* dot = ui("InGame/DrawArea/Dot_" + std::to_string(i + 1));
        const float radius = rect("InGame/DrawArea/Dot_" + std::to_string(i + 1)).w * 0.5f *
                             dot->transform().local_scale().x;
        const Vec2 c = centre(i), dir{0.7071f, -0.7071f};
        return DotLook{linear(shot.at(c + dir * (radius * 0.36f))),
                       linear(shot.at(c + dir * (radius * 0.72f))),
                       linear(shot.at(c + dir * (radius * 0.94f)))};
    };
    auto colour = [&](int i) {
        return ui("InGame/DrawArea/Dot_" + std::to_string(i + 1))
            ->get_component<engine::UiImage>()
            ->color;
    };
    // The dot colours themselves are the game's: the look changes around them, not them.
    ASSERT_EQ(colour(0), (Color{0, 0, 1, 1})) << "the first dot of the trace";
    ASSERT_EQ(colour(1), (Color{1, 0, 0, 1}));
    ASSERT_EQ(colour(4), (Color{1, 0, 0, 1}));
    ASSERT_EQ(colour(2), (Color{0, 0, 0, 81.0f / 255.0f})) << "an idle dot";

    const DotLook blue = look(0), red = look(1), last = look(4), idle = look(2);
    // The panel between the dots, clear of the trace.
    const Vec2 c2 = centre(2), c5 = centre(5), c3 = centre(3), c6 = centre(6);
    const Linear panels[] = {linear(shot.at((c2 + c5) * 0.5f)), linear(shot.at((c3 + c6) * 0.5f))};

    // Still the game's red and blue where the dot shows its colour.
    const Rgba8 red_body = shot.at(centre(1) + Vec2{0.7071f, -0.7071f} * 61.0f);
    EXPECT_GT(red_body.r, 200);
    EXPECT_LT(std::max(red_body.g, red_body.b), 70);
    const Rgba8 blue_body = shot.at(centre(0) + Vec2{0.7071f, -0.7071f} * 61.0f);
    EXPECT_GT(blue_body.b, 200);
    EXPECT_LT(std::max(blue_body.r, blue_body.g), 70);

    for (Vision v : {Vision::Normal, Vision::Protanopia, Vision::Deuteranopia}) {
        SCOPED_TRACE(name_of(v));
        for (const Linear& panel : panels) {
            // Every dot's edge stands off the panel, whatever state it is in.
            EXPECT_GE(contrast(idle.rim, panel, v), 3.0) << "idle dot";
            EXPECT_GE(contrast(blue.rim, panel, v), 3.0) << "first dot";
            EXPECT_GE(contrast(red.rim, panel, v), 3.0) << "later dot";
            EXPECT_GE(contrast(last.rim, panel, v), 3.0) << "last dot";
        }
        // A taken dot and a free one differ at their middles.
        EXPECT_GE(contrast(idle.core, blue.core, v), 3.0) << "idle and first";
        EXPECT_GE(contrast(idle.core, red.core, v), 3.0) << "idle and later";
        EXPECT_GE(contrast(idle.core, last.core, v), 3.0) << "idle and last";
    }
}

// ---------------------------------------------------------------- layout

// Canvas pixels (y down) of a world point seen through the camera.
Vec2 on_canvas(const engine::Camera& cam, Vec3 world) {
    Vec3 vp = cam.world_to_viewport(world);
    return {vp.x * kWidth, (1 - vp.y) * kHeight};
}

struct Span {
    float top = 1e9f, bottom = -1e9f;
    void add(float y) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
};

TEST_F(GameScreen, PromptCountdownFightersAndDotPanelKeepTheirOwnBands) {
    for (bool practice : {true, false}) {
        SCOPED_TRACE(practice ? "in game" : "menu");
        build(practice ? std::vector<std::string>{"0148"} : std::vector<std::string>{});
        frames(30);
        const engine::Camera* cam = engine::Camera::main(scene());
        ASSERT_NE(cam, nullptr);

        // The hero's box, every corner.
        SceneObject* hero = scene().find("Player");
        ASSERT_NE(hero, nullptr);
        const engine::Bounds box = hero->get_component<engine::Collider>()->bounds();
        Span fighter;
        for (int k = 0; k < 8; ++k)
            fighter.add(
                on_canvas(*cam, {k & 1 ? box.max.x : box.min.x, k & 2 ? box.max.y : box.min.y,
                                 k & 4 ? box.max.z : box.min.z})
                    .y);
        // The ground's green top, from its far edge to its front edge, under the hero.
        Span grass;
        int slabs = 0;
        for (SceneObject* g : scene().find_all_with_tag("Ground")) {
            const auto* slab = g->get_component<engine::Visual>();
            ASSERT_NE(slab, nullptr);
            Vec3 c = g->transform().position() + slab->offset, half = slab->size * 0.5f;
            if (c.x - half.x > box.max.x || c.x + half.x < box.min.x) continue;
            ++slabs;
            for (float z : {c.z - half.z, c.z + half.z})
                grass.add(on_canvas(*cam, {box.center().x, c.y + half.y, z}).y);
        }
        ASSERT_GT(slabs, 0) << "the hero stands on the ground";

        const engine::PixelRect area =
            rect(practice ? content::names::kInGame + std::string("/") + content::names::kDrawAreaBg
                          : std::string("MainMenu/MenuDrawArea_bg"));
        const float area_top = area.y, area_bottom = area.y + area.h;
        EXPECT_TRUE(area_top >= grass.bottom || area_bottom <= grass.top)
            << "the dot panel (" << area_top << ".." << area_bottom << ") straddles the grass ("
            << grass.top << ".." << grass.bottom << ")";
        EXPECT_LE(fighter.bottom, area_top) << "the fighters stand above the dot panel";

        if (!practice) continue;
        // The countdown bar, as it shows in play.
        SceneObject* timer = ui("InGame/Timer");
        timer->set_active(true);
        frames(1);
        const engine::PixelRect bar = rect("InGame/Timer");
        const engine::PixelRect prompt = rect("InGame/PatternPanel");
        EXPECT_GE(bar.y, prompt.y + prompt.h) << "the bar lies below the prompt";
        EXPECT_LE(bar.y + bar.h, fighter.top)
            << "the bar stays clear of the hero (" << fighter.top << ".." << fighter.bottom << ")";
        EXPECT_GE(fighter.top, prompt.y + prompt.h) << "the hero stands below the prompt";
        const engine::PixelRect boss = rect("BossFight/BossLabel");
        EXPECT_LE(boss.y + boss.h, prompt.y) << "the boss's label sits above the prompt";
    }
}

}  // namespace
