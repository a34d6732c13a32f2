/*
 * Turns the command line into an Options value, or into an error message and nothing. One pass
 * over the arguments fills the fields and refuses malformed values on the spot, with small parsers
 * for numbers, levels, sizes and insets. Rules that involve several options, or a whole practice
 * turn, wait until that pass is over, so the order in which options are given does not matter to
 * them. Nothing is opened or started here; file and folder names are taken as they are.
 */
#include "app/options.hpp"

#include <charconv>

#include "content/prototype_scene.hpp"
#include "core/pattern_code.hpp"
#include "engine/json_reader.hpp"

namespace app {

// The limits named in this text are written out again in the parsers below, such as 16 to 8192 for
// a side or 1 to 3 for a chapter, so a change to one needs the same change here.
std::string usage() {
    return "usage: traceblade [options]\n"
           "  --help                 show this help and exit\n"
           "  --version              show the version and exit\n"
           "  --headless             run without window or sound, fixed 1/60 s frames\n"
           "  --frames N             stop after N frames\n"
           "  --seed S               seed of the random generator (default 1)\n"
           "  --data-dir D           keep preferences in D instead of the user's data directory\n"
           "                         (one game at a time saves there; a second plays unsaved)\n"
           "  --content DIR          read game content from DIR\n"
           "  --screenshot FILE.png  render offscreen and write frame N (see --frames) as PNG\n"
           "  --size WxH             with --screenshot: the picture's size in pixels (default\n"
           "                         540x960; 16 to 8192 a side), such as 1170x2532 or 1536x2048\n"
           "  --safe-area T,R,B,L    with --screenshot: pixels a notch or rounded corners take\n"
           "                         from the top, right, bottom and left edges (default 0,0,0,0)\n"
           "  --log FILE             write the notices and diagnostic lines to FILE\n"
           "  --verbose              also print the game's diagnostic lines on standard error\n"
           "  --input-script FILE    replay input from FILE instead of live input\n"
           "  --record FILE          record the live input of this session to FILE (not the\n"
           "                         --input-script file)\n"
           "  --dump-ui              print every interface rectangle as JSON after one frame\n"
           "                         (--frames 0: as built; --screenshot: the frame it shows)\n"
           "  --practice CODES       trace a turn of one to three codes, e.g. 0148,2467\n"
           "  --level C:L            open chapter C (1-3), level L (1-10); stored as the progress\n"
           "  --prototype MODE       play one of the earlier modes instead of the game: pads\n"
           "                         (free-hand drawing), teleport (swap two characters) or\n"
           "                         crowd (a chase through a crowd)\n"
           "  --check-content        validate all levels and controllers, then exit\n"
           "  --autoplay[=SKILL]     let the bot play (SKILL: expert, average (default), poor,\n"
           "                         optionally :field=value,... e.g. average:speed=5,wrong=0.1;\n"
           "                         fields reaction, speed, wrong, hesitate, rub)\n"
           "  --campaign             headless: the bot plays every level there is from chapter 1\n"
           "                         level 1 (or --level C:L) and prints one line per level\n"
           "  --csv FILE             with --campaign: also write the table as CSV to FILE\n"
           "  --retries N            with --campaign: tries for a lost level (default 3)\n";
}

// Accepts digits only, over the whole string: "", "-1", "+5", "12a" and numbers beyond 64 bits all
// fail. After a failure `out` may still have been written, as "12a" leaves 12 there, so callers
// must not use it then.
static bool parse_u64(const std::string& s, std::uint64_t& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// "2:3" -> chapter 2, level 3, within the game's three chapters of ten levels.
static std::optional<Options::Level> parse_level(const std::string& s) {
    const std::size_t colon = s.find(':');
    if (colon == std::string::npos) return std::nullopt;
    std::uint64_t c = 0, l = 0;
    // Splitting at the first colon is enough to refuse "2:3:4", since the second part "3:4" is not
    // a number.
    if (!parse_u64(s.substr(0, colon), c) || !parse_u64(s.substr(colon + 1), l))
        return std::nullopt;
    // The range is checked on the 64-bit values, before the narrowing to int, so a huge number
    // cannot wrap round into a valid level.
    if (c < 1 || c > 3 || l < 1 || l > 10) return std::nullopt;
    return Options::Level{static_cast<int>(c), static_cast<int>(l)};
}

// "1170x2532" -> 1170 by 2532 pixels, each side from 16 to 8192 (a picture a player could
// read and memory could hold).
static std::optional<Options::Size> parse_size(const std::string& s) {
    const std::size_t x = s.find('x');
    if (x == std::string::npos) return std::nullopt;
    std::uint64_t w = 0, h = 0;
    // A second 'x' or a missing side fails here, as "540x" leaves an empty height.
    if (!parse_u64(s.substr(0, x), w) || !parse_u64(s.substr(x + 1), h)) return std::nullopt;
    if (w < 16 || h < 16 || w > 8192 || h > 8192) return std::nullopt;
    return Options::Size{static_cast<int>(w), static_cast<int>(h)};
}

// "132,0,102,0" -> the insets from the top, right, bottom and left, whole pixels of at most
// 4096 each.
static std::optional<engine::SafeInsets> parse_insets(const std::string& s) {
    std::uint64_t v[4] = {};
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
        // The first three numbers must be followed by a comma and the fourth takes all that is
        // left. "1,2,3" therefore fails for want of a third comma, and "1,2,3,4,5" because the
        // last part reads "4,5".
        const std::size_t comma = i < 3 ? s.find(',', from) : s.size();
        if (comma == std::string::npos) return std::nullopt;
        // The cap also keeps the numbers small enough for a float to hold them exactly.
        if (!parse_u64(s.substr(from, comma - from), v[i]) || v[i] > 4096) return std::nullopt;
        from = comma + 1;
    }
    auto f = [](std::uint64_t n) { return static_cast<float>(n); };
    return engine::SafeInsets{f(v[0]), f(v[1]), f(v[2]), f(v[3])};
}

// "0148,2467" -> {"0148", "2467"}; empty entries are kept so that the check names them.
static std::vector<std::string> split_codes(const std::string& list) {
    // Starts with one empty entry so that back() is valid from the first character; "0148," gives
    // "0148" and an empty second entry.
    std::vector<std::string> codes(1);
    for (char c : list) {
        if (c == ',')
            codes.emplace_back();
        else
            codes.back() += c;
    }
    return codes;
}

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
    Options o;
    // These remember that an option was given, which the fields cannot tell: --size 540x960 leaves
    // the same value as the default.
    bool sized = false, insets_given = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument and moves the loop past it. Whatever stands there is the value,
        // even if it looks like an option: in "--log --verbose" the log file is named "--verbose".
        // An empty argument counts as missing.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = "option " + a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        // When value() fails its message is already set, so only a value that is present but
        // malformed gets the one about integers.
        auto number = [&](std::uint64_t& out) {
            std::string v;
            if (!value(v)) return false;
            if (!parse_u64(v, out)) {
                error =
                    "option " + a + " expects a non-negative integer, got " + engine::quote_text(v);
                return false;
            }
            return true;
        };
        if (a == "--help" || a == "-h") {
            // Reading goes on after this, so a bad option later on the line is still an error.
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--dump-ui") {
            o.dump_ui = true;
        } else if (a == "--check-content") {
            o.check_content = true;
        } else if (a == "--frames") {
            std::uint64_t n = 0;
            if (!number(n)) return std::nullopt;
            // Kept apart from the option being absent: an explicit 0 stays 0, while no --frames at
            // all leaves the field unset for the default at the end.
            o.frames = n;
        } else if (a == "--seed") {
            if (!number(o.seed)) return std::nullopt;
        } else if (a == "--data-dir") {
            if (!value(o.data_dir)) return std::nullopt;
        } else if (a == "--content") {
            if (!value(o.content_dir)) return std::nullopt;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
        } else if (a == "--size") {
            std::string v;
            if (!value(v)) return std::nullopt;
            const auto size = parse_size(v);
            if (!size) {
                error = "option --size expects WIDTHxHEIGHT in pixels, 16 to 8192 a side, got " +
                        engine::quote_text(v);
                return std::nullopt;
            }
            o.size = *size;
            sized = true;
        } else if (a == "--safe-area") {
            std::string v;
            if (!value(v)) return std::nullopt;
            const auto insets = parse_insets(v);
            if (!insets) {
                error =
                    "option --safe-area expects TOP,RIGHT,BOTTOM,LEFT in whole pixels (0 to "
                    "4096), got " +
                    engine::quote_text(v);
                return std::nullopt;
            }
            o.safe_area = *insets;
            insets_given = true;
        } else if (a == "--log") {
            if (!value(o.log_file)) return std::nullopt;
        } else if (a == "--input-script") {
            if (!value(o.input_script)) return std::nullopt;
        } else if (a == "--record") {
            if (!value(o.record)) return std::nullopt;
        } else if (a == "--level") {
            std::string v;
            if (!value(v)) return std::nullopt;
            o.level = parse_level(v);
            if (!o.level) {
                error =
                    "option --level expects CHAPTER:LEVEL with a chapter of 1 to 3 and a level "
                    "of 1 to 10, got " +
                    engine::quote_text(v);
                return std::nullopt;
            }
        } else if (a == "--practice") {
            if (!value(o.practice)) return std::nullopt;
        } else if (a == "--prototype") {
            if (!value(o.prototype)) return std::nullopt;
            // Checked here so that a misspelt mode is reported together with the list of valid
            // ones.
            if (!content::is_prototype(o.prototype)) {
                error = "option --prototype expects one of " + content::prototype_list() +
                        ", got " + engine::quote_text(o.prototype);
                return std::nullopt;
            }
        } else if (a == "--autoplay" || a.rfind("--autoplay=", 0) == 0) {
            o.autoplay = parse_skill(a == "--autoplay" ? "average" : a.substr(11), error);
            if (!o.autoplay) return std::nullopt;
        } else if (a == "--campaign") {
            o.campaign = true;
        } else if (a == "--csv") {
            if (!value(o.csv)) return std::nullopt;
        } else if (a == "--retries") {
            if (!number(o.retries)) return std::nullopt;
            if (o.retries < 1 || o.retries > 100) {
                error = "option --retries expects 1 to 100 tries";
                return std::nullopt;
            }
        } else {
            // There are no positional arguments, so a stray word such as a file name ends up here
            // too.
            error = "unknown option " + engine::quote_text(a) + " (try --help)";
            return std::nullopt;
        }
    }
    if (!o.practice.empty()) {
        // A turn the draw area could never complete is a malformed option, not an empty game.
        std::vector<std::string> report = core::check_turn("--practice", split_codes(o.practice));
        if (!report.empty()) {
            // The loop uses an empty `error` to tell the first line from the rest, so text left by
            // the caller has to go first. Lines are joined by newlines, with none at the end.
            error.clear();
            for (const std::string& line : report)
                error += (error.empty() ? "" : "\n") + line;
            return std::nullopt;
        }
    }
    if (!o.prototype.empty()) {
        // The earlier modes have no levels, no turns and nothing the bot could read.
        const char* clash = !o.practice.empty() ? "--practice"
                            : o.level           ? "--level"
                            : o.autoplay        ? "--autoplay"
                            : o.campaign        ? "--campaign"
                            : o.check_content   ? "--check-content"
                                                : nullptr;
        if (clash) {
            error = std::string("option --prototype opens a mode of its own; it cannot go with ") +
                    clash;
            return std::nullopt;
        }
    }
    // With both options given and no picture to apply them to, the message names --size.
    if ((sized || insets_given) && o.screenshot.empty()) {
        error = std::string("option ") + (sized ? "--size" : "--safe-area") +
                " sets the picture of --screenshot FILE.png; give that too";
        return std::nullopt;
    }
    const engine::SafeInsets& in = o.safe_area;
    // Has to wait for the loop to end, since --safe-area may come before the --size it is measured
    // against. Insets that add up to the full side are refused as well: at a width of 540, 300 on
    // the left and 240 on the right leave 0 pixels, while 239 on the right would leave 1. Without
    // insets the sums are 0 and the test passes.
    if (in.left + in.right >= static_cast<float>(o.size.w) ||
        in.top + in.bottom >= static_cast<float>(o.size.h)) {
        error = "option --safe-area leaves nothing of the " + std::to_string(o.size.w) + "x" +
                std::to_string(o.size.h) + " picture clear";
        return std::nullopt;
    }
    // A picture needs a frame to show, so one is run unless --frames says otherwise; --frames 0 is
    // kept and shows the scene as built, before any step.
    if (!o.screenshot.empty() && !o.frames) o.frames = 1;
    return o;
}

}  // namespace app
