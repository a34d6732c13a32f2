/*
 * Turns script text into a list of frame-stamped input events, and one event back into a line of
 * text. The parser takes a line at a time: it cuts the comment, splits the rest at blanks, checks
 * the frame number and then the arguments of the named event, and gives up at the first bad line.
 * Reading a file only adds a size limit and the path in front of the message. The writer quotes
 * key names and prints floats so that the parser gets the same values back; a change to either
 * side needs the matching change to the other.
 */
#include "app/input_script.hpp"

#include <charconv>
#include <cmath>
#include <system_error>

#include "engine/file_read.hpp"
#include "engine/float_text.hpp"
#include "engine/json_reader.hpp"

namespace app {

using Kind = engine::InputEvent::Kind;

namespace {

// The pieces are views into `line`, not copies: they last only as long as its text, and the
// key-name branch of the parser relies on this to find where a piece starts. Runs of blanks count
// as one gap, so no piece is empty.
std::vector<std::string_view> split(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t')
            ++j;
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// A '#' starts a comment, except inside a quoted key name.
std::size_t comment_start(std::string_view line) {
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted && c == '\\') {
            // Steps over the escaped character, so that \" does not end the quoted part and a
            // later '#' inside it is not taken for a comment.
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '#' && !quoted) {
            return i;
        }
    }
    return std::string_view::npos;
}

// Gives -1 for anything that is not a hex digit, so callers test for >= 0 before using the value.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "\"#\"" -> "#": the quoted form of a key name; false when the quotes or escapes are broken.
bool unquote(std::string_view s, std::string& out) {
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') return false;
    out.clear();
    // Runs between the two outer quotes; a bare quote in there means the name ended early.
    for (std::size_t i = 1; i + 1 < s.size(); ++i) {
        char c = s[i];
        if (c == '"') return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash right before the closing quote has nothing to escape: in "\" the index moves
        // to 2, and 2 + 1 reaches the size of 3.
        if (++i + 1 >= s.size()) return false;
        c = s[i];
        if (c == '"' || c == '\\') {
            // Both digits must lie before the closing quote. For "\x23" the values 2 and 3 give 2
            // * 16 + 3 = 35, which is '#'; the index then skips the two digits.
            out += c;
        } else if (c == 'x' && i + 2 < s.size() - 1 && hex_digit(s[i + 1]) >= 0 &&
                   hex_digit(s[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]));
            i += 2;
        } else {
            return false;
        }
    }
    return true;
}

// A key name as the format writes it: plain when it reads back as it is, quoted otherwise.
std::string key_text(const std::string& name) {
    // Blanks at either end would be lost when the line is split and trimmed, and an empty name
    // would leave no argument at all, so these are quoted.
    bool plain = !name.empty() && name.front() != ' ' && name.back() != ' ' &&
                 name.front() != '\t' && name.back() != '\t';
    // The bytes are taken as unsigned so that those above 0x7f, as in UTF-8 names, do not turn
    // negative and pass for control characters.
    for (unsigned char c : name)
        if (c == '#' || c == '"' || c == '\\' || c < 0x20 || c == 0x7f) plain = false;
    if (plain) return name;
    static const char* hex = "0123456789abcdef";
    std::string out = "\"";
    for (unsigned char c : name) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f) {
            // Two digits are written for each control byte, as unquote() demands: a tab, byte 9,
            // becomes \x09.
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// The whole piece must be a number: "12a" fails because reading stops at the 'a', and a sign, an
// empty piece or a value beyond 64 bits fails too.
bool to_u64(std::string_view s, std::uint64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool to_float(std::string_view s, float& out) {
    return engine::parse_float_text(s, out);
}

}  // namespace

std::optional<std::vector<ScriptEvent>> parse_input_script(std::string_view text,
                                                           std::string& error) {
    std::vector<ScriptEvent> out;
    std::size_t line_no = 0;
    std::uint64_t last_frame = 0;
    while (!text.empty()) {
        // Counts blank and comment lines as well, so the number in a message matches the line in
        // an editor.
        ++line_no;
        std::size_t nl = text.find('\n');
        const bool ended = nl != std::string_view::npos;
        std::string_view line = text.substr(0, nl);
        text = ended ? text.substr(nl + 1) : std::string_view{};
        if (auto hash = comment_start(line); hash != std::string_view::npos)
            line = line.substr(0, hash);
        // Lines may end in CR LF. The split knows only spaces and tabs, so a CR left here would
        // stick to the last argument.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto f = split(line);
        // Comes before the end-of-line test, so a file may end in a comment or blanks without a
        // newline.
        if (f.empty()) continue;
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(line_no) + ": " + what;
            return std::nullopt;
        };
        // A recording cut off mid-line ("120 move 540 9") would replay as another event.
        if (!ended) return fail("the last line has no end of line: the file may be cut short");
        ScriptEvent e;
        if (!to_u64(f[0], e.frame)) {
            // All digits and still refused means the number overflowed 64 bits, so the message
            // speaks of the limit rather than of a missing number.
            if (!f[0].empty() && f[0].find_first_not_of("0123456789") == std::string_view::npos)
                return fail("frame " + engine::quote_text(f[0]) + " is past the last frame " +
                            std::to_string(kMaxScriptFrame));
            return fail("expected a frame number, got " + engine::quote_text(f[0]));
        }
        if (e.frame > kMaxScriptFrame)
            return fail("frame " + std::string(f[0]) + " is past the last frame " +
                        std::to_string(kMaxScriptFrame));
        // Equal frames are allowed, going back is not: ScriptPlayer only moves forward through the
        // list and takes the last event's frame as the script's last.
        if (e.frame < last_frame)
            return fail("frame " + std::string(f[0]) + " comes before frame " +
                        std::to_string(last_frame));
        last_frame = e.frame;
        if (f.size() < 2) return fail("expected an event after the frame number");
        std::string_view ev = f[1];
        // Reads X and Y at `at` and `at` + 1 straight into the event, and demands that they end
        // the line: "5 down 540 960 7" has five pieces where `at` 2 allows four.
        auto xy = [&](std::size_t at) -> bool {
            return f.size() == at + 2 && to_float(f[at], e.event.position.x) &&
                   to_float(f[at + 1], e.event.position.y);
        };
        if (ev == "down" || ev == "move" || ev == "up") {
            e.event.kind = ev == "down" ? Kind::PointerDown
                                        : (ev == "move" ? Kind::PointerMove : Kind::PointerUp);
            if (!xy(2)) return fail("expected \"" + std::string(ev) + " X Y\"");
        } else if (ev == "touch-down" || ev == "touch-move" || ev == "touch-up" ||
                   ev == "touch-cancel") {
            e.event.kind = ev == "touch-down"   ? Kind::TouchDown
                           : ev == "touch-move" ? Kind::TouchMove
                           : ev == "touch-up"   ? Kind::TouchUp
                                                : Kind::TouchCancel;
            std::uint64_t id = 0;
            // The count is tested first, so that the ID is read only when it is there.
            if (f.size() != 5 || !to_u64(f[2], id) || !xy(3))
                return fail("expected \"" + std::string(ev) + " ID X Y\"");
            // The upper bound matches PointerRouter::finger(), which numbers live fingers from 1
            // to 1000.
            if (id == 0 || id > 1000)
                return fail(
                    "finger ID must be 1 to 1000 (finger 0 is the primary pointer: use "
                    "down/move/up)");
            e.event.finger = static_cast<int>(id);
        } else if (ev == "key-down" || ev == "key-up") {
            e.event.kind = ev == "key-down" ? Kind::KeyDown : Kind::KeyUp;
            if (f.size() < 3) return fail("expected \"" + std::string(ev) + " NAME\"");
            // SDL key names may hold spaces ("Left Shift"): the rest of the line is the name.
            std::size_t at = static_cast<std::size_t>(f[2].data() - line.data());
            std::string_view rest = line.substr(at);
            // The piece f[2] starts with a character that is no blank, so the trimming stops
            // before `rest` is empty and front() below is valid.
            while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
                rest.remove_suffix(1);
            if (rest.front() == '"') {
                if (!unquote(rest, e.event.key))
                    return fail("expected \"" + std::string(ev) +
                                " NAME\" with the quoted name closed and only \\\", \\\\ or "
                                "\\xHH escapes");
            } else {
                e.event.key = std::string(rest);
            }
        } else if (ev == "quit") {
            e.event.kind = Kind::Quit;
            if (f.size() != 2) return fail("expected nothing after \"quit\"");
        } else {
            return fail("unknown event " + engine::quote_text(ev) +
                        " (expected down, move, up, touch-down, touch-move, touch-up, "
                        "touch-cancel, key-down, key-up or quit)");
        }
        out.push_back(std::move(e));
    }
    // A script with no events is a success with an empty list, not an error.
    return out;
}

std::optional<std::vector<ScriptEvent>> load_input_script(const std::string& path,
                                                          std::string& error) {
    // Never a folder, a pipe or a device, and never more than the limit read.
    engine::FileText read = engine::read_small_file(path, kMaxScriptBytes);
    if (!read.ok()) {
        error = "cannot read input script " + path + ": " + read.reason;
        return std::nullopt;
    }
    std::string e;
    auto r = parse_input_script(read.text, e);
    if (!r) error = path + ": " + e;
    return r;
}

// The result has no newline. The parser refuses an event on an unfinished last line, so whoever
// writes the file has to end each line.
std::string format_script_event(const ScriptEvent& e) {
    // The shortest text that reads back as the same float: a replay sees the very positions.
    auto num = [](float v) { return engine::shortest_float_text(v); };
    std::string f = std::to_string(e.frame) + " ";
    const auto& ev = e.event;
    std::string xy = num(ev.position.x) + " " + num(ev.position.y);
    switch (ev.kind) {
        case Kind::PointerDown:
            return f + "down " + xy;
        case Kind::PointerMove:
            return f + "move " + xy;
        case Kind::PointerUp:
            return f + "up " + xy;
        case Kind::TouchDown:
            return f + "touch-down " + std::to_string(ev.finger) + " " + xy;
        case Kind::TouchMove:
            return f + "touch-move " + std::to_string(ev.finger) + " " + xy;
        case Kind::TouchUp:
            return f + "touch-up " + std::to_string(ev.finger) + " " + xy;
        case Kind::TouchCancel:
            return f + "touch-cancel " + std::to_string(ev.finger) + " " + xy;
        case Kind::KeyDown:
            return f + "key-down " + key_text(ev.key);
        case Kind::KeyUp:
            return f + "key-up " + key_text(ev.key);
        case Kind::Quit:
            return f + "quit";
    }
    return f;
}

}  // namespace app
