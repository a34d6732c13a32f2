// The camera's field of view by the screen's shape, through the real frame loop: a fixture
// camera with the scene's own 50 degrees and AspectRatio beside it.
#include <gtest/gtest.h>

#include "engine/camera.hpp"
#include "engine/frame_loop.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"
#include "presentation/AspectRatio.hpp"

namespace {

constexpr float kSceneFov = 50;

struct CameraScene {
    engine::Scene scene;
    engine::FrameLoop loop{scene};
    engine::Camera* camera = nullptr;
    explicit CameraScene(engine::Vec2 screen) {
        scene.input.set_screen_size(screen);
        engine::SceneObject& o = scene.create_object("Main Camera");
        camera = &o.add_component<engine::Camera>();
        camera->field_of_view = kSceneFov;
        o.add_component<AspectRatio>();
    }
};

struct ShapeCase {
    engine::Vec2 screen;
    float fov;
    const char* line;  // the one line logged, or null
};

TEST(AspectRatioTest, ChoosesTheFieldOfViewByTheScreensShapeBeforeTheFirstFrame) {
    const ShapeCase cases[] = {
        {{740, 1000}, 45, "ipad"},          // 0.74 exactly: wide
        {{1536, 2048}, 45, "ipad"},         // 3:4
        {{550, 1000}, kSceneFov, nullptr},  // 0.55 exactly: the scene's own
        {{1080, 1920}, kSceneFov, nullptr}, {{1125, 2436}, 60, "iphone x"},  // about 0.462
        {{549, 1000}, 60, "iphone x"},
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.screen.x << "x" << c.screen.y);
        engine::LogCapture log;
        CameraScene s(c.screen);
        s.loop.step();
        EXPECT_EQ(s.camera->field_of_view, c.fov);
        for (const char* line : {"ipad", "iphone x"})
            EXPECT_EQ(log.count(line), c.line && std::string(c.line) == line ? 1 : 0) << line;
        s.loop.step();  // chosen once: nothing more while the shape holds
        EXPECT_EQ(log.count("ipad") + log.count("iphone x"), c.line ? 1 : 0);
    }
}

TEST(AspectRatioTest, ChoosesAgainWhenTheScreenChangesShape) {
    engine::LogCapture log;
    CameraScene s({1080, 1920});
    s.loop.step();
    s.scene.input.set_screen_size({1125, 2436});  // a browser's bar hides
    s.loop.step();
    EXPECT_EQ(s.camera->field_of_view, 60);
    s.scene.input.set_screen_size({1536, 2048});  // a window resized
    s.loop.step();
    EXPECT_EQ(s.camera->field_of_view, 45);
    s.scene.input.set_screen_size({540, 960});  // back to 9:16: the scene's value again
    s.loop.step();
    EXPECT_EQ(s.camera->field_of_view, kSceneFov);
    EXPECT_EQ(log.count("iphone x"), 1);
    EXPECT_EQ(log.count("ipad"), 1);
}

TEST(AspectRatioTest, WithoutACameraBesideItSaysSoAndLeavesTheSceneAlone) {
    engine::LogCapture log;
    engine::Scene scene;
    engine::FrameLoop loop(scene);
    scene.create_object("Stand").add_component<AspectRatio>();
    loop.step();
    loop.step();
    EXPECT_EQ(log.count("AspectRatio on \"Stand\": no camera beside it"), 1);
}

}  // namespace
