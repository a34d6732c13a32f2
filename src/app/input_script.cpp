#include "app/input_script.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace app {

using Kind = engine::InputEvent::Kind;

namespace {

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

bool to_u64(std::string_view s, std::uint64_t& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool to_float(std::string_view s, float& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

}  // namespace

std::optional<std::vector<ScriptEvent>> parse_input_script(std::string_view text,
                                                           std::string& error) {
    std::vector<ScriptEvent> out;
    std::size_t line_no = 0;
    std::uint64_t last_frame = 0;
    while (!text.empty()) {
        ++line_no;
        std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto f = split(line);
        if (f.empty()) continue;
        auto fail = [&](const std::string& what) {
            error = "line " + std::to_string(line_no) + ": " + what;
            return std::nullopt;
        };
        ScriptEvent e;
        if (!to_u64(f[0], e.frame))
            return fail("expected a frame number, got \"" + std::string(f[0]) + "\"");
        if (e.frame < last_frame)
            return fail("frame " + std::string(f[0]) + " comes before frame " +
                        std::to_string(last_frame));
        last_frame = e.frame;
        if (f.size() < 2) return fail("expected an event after the frame number");
        std::string_view ev = f[1];
        auto xy = [&](std::size_t at) -> bool {
            return f.size() == at + 2 && to_float(f[at], e.event.position.x) &&
                   to_float(f[at + 1], e.event.position.y);
        };
        if (ev == "down" || ev == "move" || ev == "up") {
            e.event.kind = ev == "down" ? Kind::PointerDown
                                        : (ev == "move" ? Kind::PointerMove : Kind::PointerUp);
            if (!xy(2)) return fail("expected \"" + std::string(ev) + " X Y\"");
        } else if (ev == "touch-down" || ev == "touch-move" || ev == "touch-up") {
            e.event.kind = ev == "touch-down"
                               ? Kind::TouchDown
                               : (ev == "touch-move" ? Kind::TouchMove : Kind::TouchUp);
            std::uint64_t id = 0;
            if (f.size() != 5 || !to_u64(f[2], id) || !xy(3))
                return fail("expected \"" + std::string(ev) + " ID X Y\"");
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
            std::string name(line.substr(at));
            while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
                name.pop_back();
            e.event.key = name;
        } else if (ev == "quit") {
            e.event.kind = Kind::Quit;
            if (f.size() != 2) return fail("expected nothing after \"quit\"");
        } else {
            return fail("unknown event \"" + std::string(ev) +
                        "\" (expected down, move, up, touch-down, touch-move, touch-up, "
                        "key-down, key-up or quit)");
        }
        out.push_back(std::move(e));
    }
    return out;
}

std::optional<std::vector<ScriptEvent>> load_input_script(const std::string& path,
                                                          std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read input script " + path;
        return std::nullopt;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    std::string e;
    auto r = parse_input_script(ss.str(), e);
    if (!r) error = path + ": " + e;
    return r;
}

std::string format_script_event(const ScriptEvent& e) {
    auto num = [](float v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", v);
        std::string s = buf;
        if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
        return s;
    };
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
        case Kind::TouchCancel:
            return f + "touch-up " + std::to_string(ev.finger) + " " + xy;
        case Kind::KeyDown:
            return f + "key-down " + ev.key;
        case Kind::KeyUp:
            return f + "key-up " + ev.key;
        case Kind::Quit:
            return f + "quit";
    }
    return f;
}

}  // namespace app
