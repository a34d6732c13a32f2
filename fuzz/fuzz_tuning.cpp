// The game's tuning file (content/game.json): the menu's unlock patterns and the chapter themes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/themes.hpp"
#include "core/pattern_code.hpp"
#include "engine/json_reader.hpp"
#include "fuzz_common.hpp"
#include "tracing/PatternSpawnerMainMenu.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string source = "content/game.json";
    std::string error;
    auto json = engine::parse_json_text(text, source, error);
    if (!json) {
        fuzz::check_report(error, source);
        return 0;
    }
    // The two parsers read the same document independently. Refused themes do not end the run, so
    // the unlock patterns are tried either way.
    if (auto themes = content::parse_themes(*json, source, error)) {
        // The size is required first because front() on an empty list is undefined.
        fuzz::require(themes->size() >= 3, "a theme per chapter");
        fuzz::require(themes->front().sky.has_value(), "the first chapter has its gradient sky");
        for (const content::ChapterTheme& t : *themes)
            fuzz::require(t.backdrop.size() >= 2 && t.ground.size() == 2, "whole themes");
    } else {
        fuzz::check_report(error, source);
    }
    // Refused themes leave their message in error. Clearing it means the check below judges only
    // what the pattern parser wrote.
    error.clear();
    auto patterns = tracing::parse_unlock_patterns(*json, source, error);
    if (!patterns) {
        fuzz::check_report(error, source);
        return 0;
    }
    fuzz::require(patterns->size() == tracing::kUnlockPatternCount, "one pattern per level");
    // check_code() gives a result that tests true when it objects, so an accepted code must yield
    // one that tests false.
    for (const std::string& code : *patterns)
        fuzz::require(!core::check_code("p", code), "every accepted code is traceable");
    return 0;
}
