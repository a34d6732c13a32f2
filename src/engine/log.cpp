/*
 * Passes each line to the registered sinks in the order they were added, through bare pointers
 * that it does not own. A sink has to be removed before it is destroyed, as LogCapture does in its
 * destructor.
 */
#include "engine/log.hpp"

#include <algorithm>
#include <cstdio>

namespace engine {

// Built on first use, so a sink that registers during static initialisation finds the list ready.
static std::vector<LogSink*>& sinks() {
    static std::vector<LogSink*> s;
    return s;
}

void add_log_sink(LogSink* sink) {
    sinks().push_back(sink);
}

void remove_log_sink(LogSink* sink) {
    auto& s = sinks();
    s.erase(std::remove(s.begin(), s.end(), sink), s.end());
}

void log(std::string_view line) {
    for (LogSink* s : sinks())
        s->write(line);
}

void log_notice(std::string_view line) {
    for (LogSink* s : sinks())
        s->write_notice(line);
}

void log_error(std::string_view line) {
    bool shown = false;
    for (LogSink* s : sinks()) {
        s->write_error(line);
        shown = shown || s->shows_errors();
    }
    // A program that set up no console of its own still hears of its problems.
    if (!shown) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

bool LogCapture::contains(std::string_view line) const {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int LogCapture::count(std::string_view line) const {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

}  // namespace engine
