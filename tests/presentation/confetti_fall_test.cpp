// The win screen's confetti in a small canvas, through the real frame loop, against the fall
// worked out piece by piece from each piece's own seed: every placement bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "engine/frame_loop.hpp"
#include "engine/random.hpp"
#include "engine/scene.hpp"
#include "engine/ui.hpp"
#include "presentation/ConfettiFall.hpp"

using engine::SceneObject;
using engine::UiRect;
using engine::Vec2;

namespace {

bool same_bits(const void* a, const void* b, std::size_t n) {
    return std::memcmp(a, b, n) == 0;
}

// One piece as the fall should place it: seeded anew each time it starts again from the top.
struct ModelPiece {
    float x = 0, y = 0, speed = 0, sway = 0, phase = 0, spin = 0;
    bool shown = true;
    void place(std::size_t index, bool first_time, Vec2 area) {
        engine::Random r(0x5eed + index * 7919 + (first_time ? 0 : 31));
        x = r.range(60.0f, area.x - 60.0f);
        y = first_time ? r.range(-area.y * 0.6f, -60.0f) : -60.0f;
        speed = r.range(420.0f, 820.0f);
        sway = r.range(20.0f, 70.0f);
        phase = r.range(0.0f, 6.2832f);
        spin = r.range(-360.0f, 360.0f);
    }
};

TEST(ConfettiFallTest, PiecesFallSwayAndSpinFromTheirSeedsThenLeaveTheView) {
    engine::Scene scene;
    engine::FrameLoop loop{scene};
    engine::Canvas& canvas = engine::Canvas::create(scene);
    SceneObject& holder = scene.create_object("Confetti", &canvas.object());
    // A short drop, so pieces start again from the top several times before the end.
    const Vec2 area{300, 400};
    holder.add_component<UiRect>().set_size(area);
    std::vector<SceneObject*> objects;
    for (int i = 0; i < 5; ++i) {
        SceneObject& o = scene.create_object("Piece", &holder);
        o.add_component<UiRect>().set_size({12, 20});
        objects.push_back(&o);
    }
    scene.create_object("Not a piece", &holder);  // no rect: left alone
    loop.step();
    ConfettiFall& fall = holder.add_component<ConfettiFall>();
    fall.seconds = 2.5f;

    std::vector<ModelPiece> model(objects.size());
    for (std::size_t i = 0; i < model.size(); ++i)
        model[i].place(i, true, area);
    float time = 0;
    int restarts = 0;
    auto advance = [&](float dt) {
        time += dt;
        for (std::size_t i = 0; i < model.size(); ++i) {
            ModelPiece& p = model[i];
            if (!p.shown) continue;
            if (p.y > area.y + 60.0f) {
                if (time >= fall.seconds) {
                    p.shown = false;
                    continue;
                }
                p.place(i, false, area);
                ++restarts;
            }
            p.y += p.speed * dt;
        }
    };
    auto check = [&](int frame) {
        ASSERT_EQ(fall.shown_for(), time) << "frame " << frame;
        for (std::size_t i = 0; i < model.size(); ++i) {
            const ModelPiece& p = model[i];
            ASSERT_EQ(objects[i]->active_self(), p.shown) << "frame " << frame << " piece " << i;
            if (!p.shown) continue;
            const Vec2 want{p.x + p.sway * std::sin(p.phase + time * 3.0f), -p.y};
            const Vec2 got = objects[i]->get_component<UiRect>()->anchored_position();
            ASSERT_TRUE(same_bits(&got, &want, sizeof got)) << "frame " << frame << " piece " << i;
            const engine::Quat turn = engine::Quat::euler({0, 0, p.phase * 57.3f + p.spin * time});
            const engine::Quat held = objects[i]->transform().local_rotation();
            ASSERT_TRUE(same_bits(&held, &turn, sizeof held))
                << "frame " << frame << " piece " << i;
        }
    };
    // Showing it places the pieces and takes a first step of the frame's delta.
    advance(scene.time.delta_time);
    check(0);
    // Uneven frames, as a slowed or paused game gives them.
    const float deltas[] = {1.0f / 60, 1.0f / 30, 0.0f, 0.05f, 1.0f / 60, 0.1f};
    for (int frame = 1; frame < 300; ++frame) {
        const float dt = deltas[frame % 6];
        loop.step(dt);
        advance(scene.time.delta_time);
        check(frame);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(restarts, 5);
    for (const SceneObject* o : objects)
        EXPECT_FALSE(o->active_self()) << "out of view for good once the time is up";
}

}  // namespace
