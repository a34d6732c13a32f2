// The one reader of data files: what it refuses before reading, what the JSON library's
// failures become, and how values are quoted in the one-line reports.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/animation.hpp"
#include "engine/data.hpp"
#include "engine/json_reader.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

struct JsonFiles : ::testing::Test {
    fs::path dir;
    JsonFiles() {
        char tmpl[] = "/tmp/tb-json-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~JsonFiles() override { fs::remove_all(dir); }
    fs::path write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    }
};

TEST_F(JsonFiles, EveryFailureIsOneLineAndNothingUnboundedIsRead) {
    const std::string deep(100000, '[');
    ::mkfifo((dir / "pipe.json").c_str(), 0600);         // would block a plain read for ever
    fs::create_symlink("/dev/zero", dir / "zero.json");  // would grow without end
    fs::create_directory(dir / "folder.json");
    // A link to a good file is refused too: data files are read only as themselves.
    fs::create_symlink(write("good.json", "{}"), dir / "linked.json");
    write("big.json", "[" + std::string(5u << 20, ' ') + "]");
    struct Case {
        fs::path file;
        const char* says;
    };
    const Case cases[] = {
        {write("huge.json", R"({"length": 1e400})"), "not valid JSON: number overflow"},
        {write("deep.json", deep), "nested deeper than 64 levels"},
        {dir / "pipe.json", "not a regular file"},
        {dir / "zero.json", "a symbolic link"},
        {dir / "folder.json", "not a regular file"},
        {dir / "linked.json", "a symbolic link, not a regular file"},
        {dir / "big.json", "larger than 4096 KiB"},
        {dir / "none.json", "no such file"},
        {write("cut.json", "{\n  \"a\": [1,\n"), "line 3, column 1: not valid JSON"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.filename().string());
        std::string error;
        EXPECT_FALSE(read_json_file(c.file, "data/x.json", error));
        EXPECT_EQ(error.rfind("data/x.json: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
        // The controller loader goes through the same reader.
        std::string controller_error;
        EXPECT_FALSE(load_controller_def(c.file, controller_error));
        EXPECT_NE(controller_error.find(c.says), std::string::npos) << controller_error;
    }
}

TEST(JsonQuote, ValuesAreQuotedShortAndOnOneLine) {
    Json big = Json::array();
    for (int i = 0; i < 100000; ++i)
        big.push_back(i);
    EXPECT_EQ(quote_json(big), "[0,1,2,...]");
    EXPECT_EQ(quote_json(Json::parse(R"([[1,[2]],{"a":1}])")), "[[...],{...}]");
    EXPECT_EQ(quote_json("tab\there\n\x01"), "\"tab\\u0009here\\u000a\\u0001\"");
    EXPECT_EQ(quote_json(std::string(500, 'x')).size(), 2u + 48u + 3u);
    EXPECT_EQ(shown_key("states"), "states");
    EXPECT_EQ(shown_key("bad\nkey"), "\"bad\\u000akey\"");
}

TEST(JsonNotes, UnderscoreFieldsAreNotesEverywhereOthersAreRefused) {
    std::string error;
    auto def = parse_controller_def(
        Json::parse(R"({"_about": "a note", "states": [{"_why": "rest", "name": "idle",
                        "length": 1, "loop": true}]})"),
        "c.json", error);
    EXPECT_TRUE(def) << error;
    EXPECT_FALSE(parse_controller_def(Json::parse(R"({"states": [{"name": "idle", "lenght": 1}]})"),
                                      "c.json", error));
    EXPECT_EQ(error.rfind("c.json: states[0].lenght: unknown field", 0), 0u) << error;

    ComponentRegistry components;
    TemplateRegistry templates;
    Template t = parse_template(Json::parse(R"({"_note": "x", "children": [{"_note": 1}]})"),
                                "t.json", "T", components, templates, error);
    EXPECT_TRUE(t) << error;
}

TEST(JsonNesting, DeepTemplateTreesAreRefusedWithoutRecursingThroughThem) {
    Json root = Json::object();
    Json* at = &root;
    for (int i = 0; i < 10000; ++i) {
        (*at)["children"] = Json::array({Json::object()});
        at = &(*at)["children"][0];
    }
    ComponentRegistry components;
    TemplateRegistry templates;
    std::string error;
    EXPECT_FALSE(parse_template(root, "t.json", "T", components, templates, error));
    EXPECT_NE(error.find("nested deeper than"), std::string::npos) << error;
    EXPECT_LT(error.size(), 400u);
}

}  // namespace
