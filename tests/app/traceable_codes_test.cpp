// Code validation against the draw area itself: a code passes the check exactly when a finger
// going through its dots on the game scene traces it as written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/session.hpp"
#include "core/pattern_code.hpp"
#include "engine/null_audio_output.hpp"
#include "engine/ui.hpp"
#include "tracing/PatterDrawerNew.hpp"

namespace fs = std::filesystem;

namespace {

using Kind = engine::InputEvent::Kind;

TEST(TraceableCodes, TheCheckAcceptsExactlyTheCodesAFingerTracesAsWritten) {
    const fs::path dir =
        fs::temp_directory_path() / ("traceblade-traceable-" + std::to_string(::getpid()));
    app::Options o;
    o.data_dir = (dir / "data").string();
    o.practice = "0148";
    engine::NullAudioOutput audio;
    app::Session s;
    ASSERT_FALSE(s.init(o, &audio));
    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < 60; ++i)
        s.step(dt);
    engine::SceneObject* area = s.scene().find("Main Camera/Canvas/InGame/DrawArea");
    ASSERT_NE(area, nullptr);
    auto* drawer = area->get_component<PatterDrawerNew>();
    ASSERT_NE(drawer, nullptr);
    auto at = [&](char digit) {
        return area->find(core::dot_name(digit - '0'))
            ->get_component<engine::UiRect>()
            ->rect_in_canvas()
            .center();
    };

    // Every code of two and three different dots; the longer ones repeat the same steps.
    int accepted = 0, refused = 0;
    for (int a = 0; a < core::kDotCount; ++a) {
        for (int b = 0; b < core::kDotCount; ++b) {
            for (int c = -1; c < core::kDotCount; ++c) {
                if (a == b || c == a || c == b) continue;
                std::string code{static_cast<char>('0' + a), static_cast<char>('0' + b)};
                if (c >= 0) code += static_cast<char>('0' + c);
                s.push_input({Kind::PointerDown, 0, at(code[0]), {}});
                s.step(dt);
                for (std::size_t i = 1; i < code.size(); ++i) {
                    s.push_input({Kind::PointerMove, 0, at(code[i]), {}});
                    s.step(dt);
                }
                const bool traced = drawer->made_pattern == code;
                const auto fault = core::validate_code(code);
                EXPECT_EQ(traced, !fault) << code << " traced as " << drawer->made_pattern
                                          << (fault ? "; check: " + *fault : "");
                (fault ? refused : accepted) += 1;
                // A pause drops the stroke unjudged, ready for the next one.
                s.push_input({Kind::KeyDown, 0, {}, "Escape"});
                s.step(dt);
                s.push_input({Kind::KeyDown, 0, {}, "Escape"});
                s.step(dt);
                ASSERT_TRUE(drawer->made_pattern.empty()) << "after " << code;
                ASSERT_TRUE(drawer->can_swipe_now);
            }
        }
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
    fs::remove_all(dir);
}

}  // namespace
