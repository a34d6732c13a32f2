// Controller files are read once per content directory and name, and shared by every
// controller built from them afterwards; another directory's file of the same name is its own.
#include "content/controllers.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/data.hpp"
#include "engine/log.hpp"
#include "engine/scene.hpp"

namespace fs = std::filesystem;

namespace {

// Clears what an earlier run left, then writes two controllers. The state's name is the only
// difference between two directories' blink.json, so it tells which file was read. broken.json is
// valid JSON, but its state has nothing except a name and the test expects it to be refused.
fs::path content_dir(const std::string& name, const std::string& state) {
    const fs::path dir = fs::path(testing::TempDir()) / ("tb-controllers-" + name);
    fs::remove_all(dir);
    fs::create_directories(dir / "controllers");
    std::ofstream(dir / "controllers" / "blink.json")
        << R"({"states": [{"name": ")" + state + R"(", "length": 1, "loop": true}]})";
    std::ofstream(dir / "controllers" / "broken.json") << R"({"states": [{"name": "x"}]})";
    return dir;
}

// Two scenes with different assets ask for the same names, so anything kept by name alone would
// hand the second scene the first one's controller.
TEST(ControllerFiles, EachDirectoryAndNameIsReadOnceAndReportedOnce) {
    engine::Assets first(content_dir("first", "Open")), second(content_dir("second", "Shut"));
    engine::Scene a, b;
    a.set_service(&first);
    b.set_service(&second);

    auto open = content::controller_def(a, "blink");
    ASSERT_TRUE(open);
    EXPECT_EQ(open->layers[0].states[0].name, "Open");
    auto shut = content::controller_def(b, "blink");
    ASSERT_TRUE(shut);
    EXPECT_EQ(shut->layers[0].states[0].name, "Shut") << "the other directory's own file";
    EXPECT_EQ(content::controller_def(a, "blink"), open) << "the same definition, shared";
    EXPECT_EQ(content::controller_def(b, std::string("blink")), shut);

    // Capturing starts after the good loads, so the counts cover the broken file alone: one line
    // after two requests from the first scene, two once the other directory has been asked.
    engine::LogCapture log;
    EXPECT_FALSE(content::controller_def(a, "broken"));
    EXPECT_FALSE(content::controller_def(a, "broken"));
    EXPECT_EQ(log.lines.size(), 1u) << "a broken file is told once";
    EXPECT_FALSE(content::controller_def(b, "broken"));
    EXPECT_EQ(log.lines.size(), 2u) << "and once more for the other directory's";
}

}  // namespace
