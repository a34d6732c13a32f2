#pragma once
// Input scripts: recorded or hand-written input, replayed frame by frame.
//
//   FRAME EVENT ARGS        one event per line; frames count from 0 in the fixed-delta loop
//   # comment               blank lines are ignored
// Coordinates are canvas pixels of the 1080 x 1920 reference canvas, origin top-left, x right,
// y down. Events:
//   down X Y | move X Y | up X Y                 the primary pointer (mouse or first finger)
//   touch-down ID X Y | touch-move ID X Y | touch-up ID X Y    further fingers (ID >= 1)
//   touch-cancel ID X Y                          a finger taken away by the system
//   key-down NAME | key-up NAME                  SDL key names ("Escape", "Left Shift", "A");
//                                                a name holding '#' or '"' is written in
//                                                quotes, with \" \\ and \xHH escapes
//   quit
// Several events may share a frame; they apply in file order. Frames go up to kMaxScriptFrame.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input.hpp"

namespace app {

// About four and a half hours at 60 frames a second: a later frame is a typing slip, and
// replaying to it would run silently for hours.
inline constexpr std::uint64_t kMaxScriptFrame = 1'000'000;
// Scripts are text of modest size; a larger file is refused before it is read.
inline constexpr std::uintmax_t kMaxScriptBytes = 64u << 20;

struct ScriptEvent {
    std::uint64_t frame = 0;
    engine::InputEvent event;  // positions in canvas pixels
};

// Parses a whole script. On the first malformed line returns nullopt and sets `error` to
// "line N: <what was expected>".
std::optional<std::vector<ScriptEvent>> parse_input_script(std::string_view text,
                                                           std::string& error);
std::optional<std::vector<ScriptEvent>> load_input_script(const std::string& path,
                                                          std::string& error);
// One line of the format, for recording.
std::string format_script_event(const ScriptEvent& e);

// Hands a script's events to the scene frame by frame.
class ScriptPlayer {
public:
    explicit ScriptPlayer(std::vector<ScriptEvent> events) : events_(std::move(events)) {}
    // Events of `frame`, in file order.
    template <class F>
    void play(std::uint64_t frame, F&& push) {
        while (next_ < events_.size() && events_[next_].frame <= frame)
            push(events_[next_++]);
    }
    bool finished() const { return next_ >= events_.size(); }
    std::uint64_t last_frame() const { return events_.empty() ? 0 : events_.back().frame; }

private:
    std::vector<ScriptEvent> events_;
    std::size_t next_ = 0;
};

}  // namespace app
