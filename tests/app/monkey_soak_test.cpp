// Random touches on the real fight panel for a few thousand frames, as an impatient child would:
// the scene must not grow, in objects or in memory, however the fingers land. The length can be
// raised for a long soak, and the touches varied: TRACEBLADE_MONKEY_FRAMES=1000000
// TRACEBLADE_MONKEY_SEED=5.
#include <gtest/gtest.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "app/session.hpp"
#include "engine/null_audio_output.hpp"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TB_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define TB_ASAN 1
#endif
#ifdef TB_ASAN
// The sanitizer's allocator keeps its own count; g++ ships no header declaring it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace fs = std::filesystem;

namespace {

std::size_t heap_in_use() {
#ifdef TB_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

std::uint64_t from_environment(const char* name, std::uint64_t otherwise) {
    if (const char* v = std::getenv(name); v && *v) return std::strtoull(v, nullptr, 10);
    return otherwise;
}

// Lines drawn by the prompt's grids: one per grid at most, whatever happened before.
std::size_t prompt_lines(engine::Scene& scene) {
    std::size_t n = 0;
    for (int g = 1; g <= 3; ++g)
        if (engine::SceneObject* lines = scene.find("Main Camera/Canvas/InGame/PatternPanel/Grid_" +
                                                    std::to_string(g) + "/Lines"))
            n += lines->transform().child_count();
    return n;
}

TEST(MonkeySoak, RandomTouchesLeaveTheSceneAndTheHeapAsTheyWere) {
    const fs::path dir =
        fs::temp_directory_path() / ("traceblade-monkey-" + std::to_string(getpid()));
    fs::remove_all(dir);
    // Practice turns of three codes go on for ever in one scene, where a leak adds up.
    app::Options o;
    o.data_dir = (dir / "data").string();
    o.practice = "0148,2467,036";
    engine::NullAudioOutput audio;
    engine::LogCapture quiet;
    auto session = std::make_unique<app::Session>();
    ASSERT_FALSE(session->init(o, &audio));

    using Kind = engine::InputEvent::Kind;
    std::mt19937 rng(static_cast<std::uint32_t>(from_environment("TRACEBLADE_MONKEY_SEED", 12)));
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    // Mostly on and around the draw area, sometimes anywhere (the buttons).
    auto somewhere = [&]() -> engine::Vec2 {
        if (chance(80))
            return {static_cast<float>(150 + rng() % 780), static_cast<float>(1090 + rng() % 780)};
        return {static_cast<float>(rng() % 1080), static_cast<float>(rng() % 1920)};
    };
    auto push = [&](Kind kind, engine::Vec2 at, int finger = 0) {
        engine::InputEvent e;
        e.kind = kind;
        e.position = at;
        e.finger = finger;
        session->push_input(e);
    };

    const std::uint64_t total = from_environment("TRACEBLADE_MONKEY_FRAMES", 12000);
    bool primary = false;
    bool fingers[3] = {};
    std::size_t most_lines = 0;
    constexpr std::size_t kNone = ~std::size_t{0};
    std::size_t objects_first = kNone, objects_last = kNone, heap_first = kNone, heap_last = kNone;
    for (std::uint64_t f = 0; f < total; ++f) {
        if (!primary && chance(20)) {
            push(Kind::PointerDown, somewhere());
            primary = true;
        } else if (primary && chance(60)) {
            push(Kind::PointerMove, somewhere());
        } else if (primary && chance(25)) {
            push(Kind::PointerUp, somewhere());
            primary = false;
        }
        for (int finger = 1; finger <= 2; ++finger) {
            if (!fingers[finger] && chance(8)) {
                push(Kind::TouchDown, somewhere(), finger);
                fingers[finger] = true;
            } else if (fingers[finger] && chance(15)) {
                push(chance(20) ? Kind::TouchCancel : Kind::TouchUp, somewhere(), finger);
                fingers[finger] = false;
            } else if (fingers[finger]) {
                push(Kind::TouchMove, somewhere(), finger);
            }
        }
        session->step(1.0f / 60.0f);
        quiet.lines.clear();
        most_lines = std::max(most_lines, prompt_lines(session->scene()));
        // The resting marks (the lowest) of the second quarter and of the last one: what a
        // touch leaves behind raises them, while the peaks come and go with what is on
        // screen. The first quarter is the warm-up.
        const std::size_t objects = session->scene().object_count();
        const std::size_t heap = heap_in_use();
        if (f >= total / 4 && f < total / 2) {
            objects_first = std::min(objects_first, objects);
            heap_first = std::min(heap_first, heap);
        } else if (f >= total * 3 / 4) {
            objects_last = std::min(objects_last, objects);
            heap_last = std::min(heap_last, heap);
        }
    }
    EXPECT_LE(most_lines, 3u) << "a grid's line outlived its reset";
    EXPECT_LE(objects_last, objects_first) << "the scene grew";
    EXPECT_LE(heap_last, heap_first + heap_first / 10 + (1u << 20)) << "the heap grew";
    session.reset();
    fs::remove_all(dir);
}

}  // namespace
