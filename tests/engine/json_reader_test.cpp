// The one reader of data files: what it refuses before reading, what the JSON library's
// failures become, and how values are quoted in the one-line reports.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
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

// What the library makes of a text under the reader's nesting bound; nullopt when it refuses.
std::optional<Json> library_reads(const std::string& text) {
    auto bound = [](int depth, Json::parse_event_t, Json&) {
        if (depth > 64) throw std::runtime_error("deep");
        return true;
    };
    try {
        return Json::parse(text, bound);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The quick reader gives the library's value, kinds of number included, or leaves the text to
// the library; what the library refuses it never takes.
TEST(JsonQuick, ReadsWhatTheLibraryReadsAndNeverWhatItRefuses) {
    enum Quick { Takes, Leaves };
    struct Case {
        std::string text;
        Quick quick;
    };
    const std::string nest63 = std::string(63, '[') + "1" + std::string(63, ']');
    const std::string nest64 = std::string(64, '[') + "1" + std::string(64, ']');
    const std::string nest65 = std::string(65, '[') + std::string(65, ']');
    const Case cases[] = {
        {R"( {"a": 1, "b": -2, "c": 1.5, "d": [true, false, null], "e": "x", "f": {}} )", Takes},
        {R"({"a": 1, "a": [2]})", Takes},  // the last of a repeated key
        {"18446744073709551615", Takes},
        {"-9223372036854775808", Takes},
        {"-0", Takes},
        {"-0.0", Takes},
        {"[0.1, 1E+2, 2.5e-3, 1e308, 123456789.125]", Takes},
        {"\"a\\/b\\\\\\\"\\n\\t\\r\\b\\f\"", Takes},
        {"\"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x97\xa1 \x7f\"", Takes},
        {nest63, Takes},
        {"18446744073709551616", Leaves},  // a float to the library
        {"-9223372036854775809", Leaves},
        {"1e-400", Leaves},
        {"\"\\u00e9\\ud83d\\udde1\"", Leaves},
        {"\xef\xbb\xbf{}", Leaves},
        {nest64, Leaves},
        // Refused by the library: the quick reader must not take any of them.
        {"1e400", Leaves},
        {nest65, Leaves},
        {"", Leaves},
        {"  ", Leaves},
        {"01", Leaves},
        {"1.", Leaves},
        {".5", Leaves},
        {"-", Leaves},
        {"+1", Leaves},
        {"1e", Leaves},
        {"[1,]", Leaves},
        {R"({"a": 1,})", Leaves},
        {"[1 2]", Leaves},
        {R"({"a" 1})", Leaves},
        {"{1: 2}", Leaves},
        {"tru", Leaves},
        {"nul", Leaves},
        {"{} x", Leaves},
        {"[", Leaves},
        {"\"open", Leaves},
        {"\"tab\there\"", Leaves},
        {std::string("\"a\0b\"", 5), Leaves},
        {"\"\\x\"", Leaves},
        {"\"\xc0\xaf\"", Leaves},          // overlong
        {"\"\xed\xa0\x80\"", Leaves},      // a surrogate
        {"\"\xf4\x90\x80\x80\"", Leaves},  // past U+10FFFF
        {"\"\xe2\x80\"", Leaves},          // cut short
        {"'a'", Leaves},
        {"[1] // note", Leaves},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<Json> quick = parse_json_quick(c.text, 64);
        const std::optional<Json> library = library_reads(c.text);
        EXPECT_EQ(quick.has_value(), c.quick == Takes);
        if (quick) {
            ASSERT_TRUE(library);
            EXPECT_TRUE(identical_json(*quick, *library))
                << quick->dump() << " vs " << library->dump();
        }
        // Whichever reads it, the verdict is the library's.
        std::string error;
        const std::optional<Json> read = parse_json_text(c.text, "x.json", error);
        EXPECT_EQ(read.has_value(), library.has_value()) << error;
        if (read && library) {
            EXPECT_TRUE(identical_json(*read, *library));
        }
    }
}

// The speed is only had if the game's own files take the quick way, each as the library reads it.
TEST(JsonQuick, EveryFileTheGameShipsTakesTheQuickWay) {
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(TRACEBLADE_TEST_CONTENT)) {
        if (entry.path().extension() != ".json") continue;
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::optional<Json> quick = parse_json_quick(text, 64);
        const std::optional<Json> library = library_reads(text);
        ASSERT_TRUE(quick && library);
        EXPECT_TRUE(identical_json(*quick, *library));
        ++files;
    }
    EXPECT_GT(files, 0);
}

}  // namespace
