#pragma once
// Input scripts: recorded or hand-written input, replayed frame by frame.
//
//   FRAME EVENT ARGS        one event per line; frames count from 0 in the fixed-delta loop
//   # comment               blank lines are ignored
// Coordinates are canvas pixels of the 1080 x 1920 reference canvas, origin top-left, x right,
// y down. Events:
//   down X Y | move X Y | up X Y                 the primary pointer (mouse or first finger)
//   touch-down ID X Y | touch-move ID X Y | touch-up ID X Y    further fingers (ID >= 1)
//   key-down NAME | key-up NAME                  SDL key names ("Escape", "Space", "A")
//   quit
// Several events may share a frame; they apply in file order.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input.hpp"

namespace app {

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
