#pragma once
// Command-line options of the traceblade executable.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/bot.hpp"
#include "engine/screen_fit.hpp"

namespace app {

struct Options {
    bool help = false;
    bool version = false;
    bool headless = false;
    bool verbose = false;                 // the game's diagnostic lines on standard error too
    std::optional<std::uint64_t> frames;  // stop after this many frames
    std::uint64_t seed = 1;
    std::string data_dir;  // empty: the user's data directory
    std::string content_dir;
    std::string screenshot;  // offscreen: write frame N to this PNG
    struct Size {
        int w = 540;
        int h = 960;
    };
    Size size;                     // --size WxH: the offscreen picture's pixels
    engine::SafeInsets safe_area;  // --safe-area T,R,B,L: pixels a notch takes from each edge
    std::string log_file;
    std::string input_script;
    std::string record;
    std::string practice;   // comma-separated codes, one to three, each traceable
    std::string prototype;  // one of the earlier play modes in place of the game
    struct Level {
        int chapter = 1;
        int level = 1;
    };
    std::optional<Level> level;  // --level C:L, stored as the progress before the scene loads
    bool dump_ui = false;
    bool check_content = false;
    std::optional<Skill> autoplay;  // --autoplay[=SKILL]: the bot plays
    bool campaign = false;          // headless run through every level there is
    std::string csv;                // the campaign's table as CSV
    std::uint64_t retries = 3;      // tries a campaign gives a lost level
};

// Parses argv. On a bad or unknown flag returns nullopt and sets `error` to one clear line;
// a --practice turn reports each code that cannot be traced on a line of its own.
std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error);
std::string usage();

}  // namespace app
