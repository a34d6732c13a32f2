#pragma once
// Diagnostic lines. Plain text, one line per call; tests capture them.

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class LogSink {
public:
    virtual ~LogSink() = default;
    // Every line: the diagnostics and the problems.
    virtual void write(std::string_view line) = 0;
    // A problem (log_error); written like any other line unless the sink sets it apart.
    virtual void write_error(std::string_view line) { write(line); }
    // A notice for the person running the game (log_notice), such as how long a run goes.
    virtual void write_notice(std::string_view line) { write(line); }
    // A sink that shows the problems on standard error. While one is installed, log_error
    // leaves them to it, so each is printed once.
    virtual bool shows_errors() const { return false; }
};

void add_log_sink(LogSink* sink);
void remove_log_sink(LogSink* sink);

// Writes one diagnostic line to every sink.
void log(std::string_view line);

// log_line("pos :", 3) writes "pos :3": the pieces are streamed one after the other.
template <class... Args>
void log_line(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    log(out.str());
}

// Something the person running the game should hear of, though nothing is wrong.
void log_notice(std::string_view line);

// Problems of the program or its data (not game diagnostics): go to every sink, and to
// standard error as they are when no sink shows them there.
void log_error(std::string_view line);

// Collects every line written while it lives.
class LogCapture : public LogSink {
public:
    LogCapture() { add_log_sink(this); }
    ~LogCapture() override { remove_log_sink(this); }
    void write(std::string_view line) override { lines.emplace_back(line); }
    bool contains(std::string_view line) const;
    int count(std::string_view line) const;
    std::vector<std::string> lines;
};

}  // namespace engine
