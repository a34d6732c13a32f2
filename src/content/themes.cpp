/*
 * Turns the "themes" list of the game's JSON into ChapterTheme values and copies them into a
 * ThemeManager. load_themes fetches the document and hands it to parse_themes, which runs
 * read_entry on the list's elements, and that leans on the colour readers. Parsing stops at the
 * first fault: the reader's short text gains the field, entry and file on its way up, so a parse
 * yields a whole list or nothing. give_themes is a separate step, run on the finished list.
 */
#include "content/themes.hpp"

#include <algorithm>
#include <array>

#include "engine/json_reader.hpp"

namespace content {

namespace {

constexpr const char* kGameFile = "game";
constexpr const char* kThemesKey = "themes";
// Both the fewest entries parse_themes accepts and the number of ground material sets give_themes
// can fill, so the two must change together.
constexpr std::size_t kChapters = 3;
constexpr std::size_t kMostStops = 8;
constexpr std::array<const char*, 7> kIcons = {"sun",     "snowflake", "moon",  "star",
                                               "diamond", "triangle",  "circle"};

// Each reader returns an error text ("expected ...") or nothing, filling `out`.
std::optional<std::string> read_color(const engine::Json& j, ThemeManager::Color32& out) {
    const char* expected = "expected a colour [red, green, blue, alpha] of whole numbers 0 to 255";
    if (!j.is_array() || j.size() != 4) return expected;
    for (std::size_t i = 0; i < 4; ++i) {
        if (!j[i].is_number_integer()) return expected;
        // Read wide and range-checked before the narrowing cast; cast first, 256 would wrap to 0
        // and pass as a valid channel.
        const auto v = j[i].get<long long>();
        if (v < 0 || v > 255) return expected;
        out[i] = static_cast<std::uint8_t>(v);
    }
    return std::nullopt;
}

std::optional<std::string> read_colors(const engine::Json& j, std::size_t least, std::size_t most,
                                       std::vector<ThemeManager::Color32>& out) {
    const std::string expected =
        "expected a list of " + std::to_string(least) + " to " + std::to_string(most) + " colours";
    if (!j.is_array() || j.size() < least || j.size() > most) return expected;
    out.clear();
    for (std::size_t i = 0; i < j.size(); ++i) {
        ThemeManager::Color32 c{};
        // The index goes in front of the colour's own message, so a bad third colour reads "[2]:
        // expected a colour ...".
        if (auto bad = read_color(j[i], c)) return "[" + std::to_string(i) + "]: " + *bad;
        out.push_back(c);
    }
    return std::nullopt;
}

// On a fault, `field` is left as "." plus the key being read, or empty when the fault concerns the
// entry as a whole. parse_themes relies on this to find the value to quote.
std::optional<std::string> read_entry(const engine::Json& j, ChapterTheme& out,
                                      std::string& field) {
    if (!j.is_object()) return "expected an object";
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        // Keys starting with an underscore are skipped, so they can hold notes; any other unlisted
        // key is a fault, which catches misspellings.
        if (!key.empty() && key[0] == '_') continue;
        field = "." + key;
        const engine::Json& v = it.value();
        std::optional<std::string> bad;
        std::vector<ThemeManager::Color32> list;
        if (key == "name") {
            if (!v.is_string()) return "expected a name";
            out.name = v.get<std::string>();
        } else if (key == "camera") {
            bad = read_color(v, out.camera);
        } else if (key == "fog") {
            bad = read_color(v, out.fog);
        } else if (key == "backdrop") {
            // Stops are spaced evenly from 0 to 1: three colours land at 0, 0.5 and 1. The minimum
            // of two colours keeps the divisor size - 1 from being zero.
            if (!(bad = read_colors(v, 2, kMostStops, list))) {
                out.backdrop.clear();
                for (std::size_t i = 0; i < list.size(); ++i)
                    out.backdrop.push_back({static_cast<float>(i) / (list.size() - 1),
                                            ThemeManager::to_color(list[i])});
            }
        } else if (key == "icon") {
            // The type test must come first, as get<std::string>() throws on a value that is not a
            // string.
            if (!v.is_string() ||
                std::find(kIcons.begin(), kIcons.end(), v.get<std::string>()) == kIcons.end()) {
                std::string names;
                for (const char* n : kIcons)
                    names += (names.empty() ? "\"" : ", \"") + std::string(n) + "\"";
                return "expected one of " + names;
            }
            out.icon = v.get<std::string>();
        } else if (key == "ground") {
            // Exactly two colours are demanded, so both indexes exist once `bad` is empty.
            if (!(bad = read_colors(v, 2, 2, list)))
                out.ground = {ThemeManager::to_color(list[0]), ThemeManager::to_color(list[1])};
        } else if (key == "sky") {
            if (!(bad = read_colors(v, 2, 2, list))) out.sky = std::make_pair(list[0], list[1]);
        } else {
            return "unknown field";
        }
        if (bad) return bad;
    }
    // Checked after the loop, since keys may come in any order. "name" and "sky" may be missing
    // here. The field is cleared because an absent key has no value to quote.
    for (const char* required : {"camera", "fog", "backdrop", "icon", "ground"})
        if (!j.contains(required)) {
            field = "";
            return std::string("expected a field \"") + required + "\"";
        }
    field = "";
    return std::nullopt;
}

}  // namespace

std::optional<std::vector<ChapterTheme>> load_themes(const engine::Assets& assets,
                                                     std::string& error) {
    auto j = assets.load_json(kGameFile, error);
    if (!j) return std::nullopt;
    return parse_themes(*j, assets.display_path(kGameFile, ".json"), error);
}

std::optional<std::vector<ChapterTheme>> parse_themes(const engine::Json& game,
                                                      const std::string& shown,
                                                      std::string& error) {
    if (!game.is_object() || !game.contains(kThemesKey)) {
        error = shown + ": expected an object with a list \"" + kThemesKey + "\"";
        return std::nullopt;
    }
    const engine::Json& list = game[kThemesKey];
    const std::string where = shown + ": " + kThemesKey;
    if (!list.is_array() || list.size() < kChapters) {
        error = where + " = " + engine::quote_json(list) + ": expected a list of " +
                std::to_string(kChapters) + " chapter themes";
        return std::nullopt;
    }
    std::vector<ChapterTheme> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        ChapterTheme theme;
        std::string field;
        if (auto bad = read_entry(list[i], theme, field)) {
            const std::string at = where + "[" + std::to_string(i) + "]" + field;
            // substr(1) drops the leading dot, ".fog" giving "fog". The key was met while
            // iterating this entry, so the lookup finds it.
            const engine::Json& value = field.empty() ? list[i] : list[i][field.substr(1)];
            error = at + " = " + engine::quote_json(value) + ": " + *bad;
            return std::nullopt;
        }
        out.push_back(std::move(theme));
    }
    // The size check above guarantees an element 0. Later entries may go without a sky.
    if (!out[0].sky) {
        error = where + "[0]: expected a field \"sky\": the first chapter has a gradient sky";
        return std::nullopt;
    }
    return out;
}

void give_themes(ThemeManager& manager, const std::vector<ChapterTheme>& themes) {
    // Cleared first, so a second call replaces the themes instead of appending to them. The four
    // lists stay parallel: index i is the same chapter in each.
    manager.Camera_Color.clear();
    manager.UI_gradient.clear();
    manager.FogColors.clear();
    manager.chapters_icons.clear();
    for (const ChapterTheme& t : themes) {
        manager.Camera_Color.push_back(t.camera);
        manager.UI_gradient.push_back(t.backdrop);
        manager.FogColors.push_back(t.fog);
        manager.chapters_icons.push_back(t.icon);
    }
    ThemeManager::Materials* sets[] = {&manager.Env1_Mats, &manager.Env2_Mats, &manager.Env3_Mats};
    // Bounded by the list's size too, as a caller may pass fewer than three themes; the remaining
    // sets then keep their materials.
    for (std::size_t i = 0; i < kChapters && i < themes.size(); ++i)
        *sets[i] = themes[i].ground;
    if (!themes.empty() && themes[0].sky)
        if (auto* sky = manager.gradientSky.get()) {
            sky->top = ThemeManager::to_color(themes[0].sky->first);
            sky->bottom = ThemeManager::to_color(themes[0].sky->second);
        }
}

}  // namespace content
