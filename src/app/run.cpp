#include "app/run.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "app/campaign.hpp"
#include "app/content_check.hpp"
#include "app/dump.hpp"
#include "app/frontends.hpp"
#include "app/session.hpp"
#include "app/stop_signal.hpp"
#include "engine/log.hpp"
#include "engine/null_audio_output.hpp"

namespace app {

namespace {

// Everything the game itself prints on standard error carries its name, so its lines read
// apart from other programs' in a shared terminal or log.
void say(std::string_view line) {
    std::fprintf(stderr, "traceblade: %.*s\n", static_cast<int>(line.size()), line.data());
}

// Standard error: the problems always, the notices unless a log file takes them, the game's
// diagnostics only when asked for (a campaign would print a thousand of them).
class ConsoleSink : public engine::LogSink {
public:
    ConsoleSink(bool notices, bool diagnostics) : notices_(notices), diagnostics_(diagnostics) {}
    void write(std::string_view line) override {
        if (diagnostics_) say(line);
    }
    void write_notice(std::string_view line) override {
        if (notices_ || diagnostics_) say(line);
    }
    void write_error(std::string_view line) override { say(line); }
    bool shows_errors() const override { return true; }

private:
    bool notices_;
    bool diagnostics_;
};

// The --log file keeps every line, plain.
class FileSink : public engine::LogSink {
public:
    explicit FileSink(std::FILE* f) : f_(f) {}
    void write(std::string_view line) override {
        std::fwrite(line.data(), 1, line.size(), f_);
        std::fputc('\n', f_);
    }

private:
    std::FILE* f_;
};

// A stream that lost what was written to it (a full disk, a closed pipe) is a failed run.
bool close_stream(std::FILE* f) {
    const bool ok = !std::ferror(f) && std::fflush(f) == 0;
    return std::fclose(f) == 0 && ok;
}

// Frames a scripted run goes on after its last event, so its effects can play out.
constexpr std::uint64_t kScriptTail = 120;

}  // namespace

int run_headless(const Options& o, Session& session) {
    const float dt = session.loop().fixed_delta();
    std::uint64_t frames = 0;
    if (o.frames) {
        frames = *o.frames;
    } else if (session.has_script()) {
        frames = session.script_last_frame() + kScriptTail;
    } else {
        frames = 600;
        engine::log_notice("headless run of 600 frames (use --frames N for another length)");
    }
    // --dump-ui shows the scene after its first frame, or as built with --frames 0.
    if (o.dump_ui) frames = std::min<std::uint64_t>(frames, 1);
    for (std::uint64_t i = 0; i < frames && !session.quit_requested(); ++i) {
        if (const int signal = stop_signal()) {
            // The record ends as a closed window's would, so it replays to the same end.
            engine::InputEvent quit;
            quit.kind = engine::InputEvent::Kind::Quit;
            session.push_input(quit);
            return stopped_status(signal);
        }
        session.step(dt);
    }
    if (o.dump_ui) std::fputs(dump_ui(session.scene()).c_str(), stdout);
    return 0;
}

// The run itself, once the help, the version and the log are dealt with.
static int run_mode(const Options& o, bool headless, bool offscreen);

int run(const Options& o) {
    if (o.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("traceblade %s\n", TRACEBLADE_VERSION);
        return 0;
    }
    const bool offscreen = !o.screenshot.empty() && !o.check_content;
    const bool headless = (o.headless || o.dump_ui) && !o.check_content && !offscreen;

    std::FILE* log_file = nullptr;
    std::unique_ptr<FileSink> file_sink;
    if (!o.log_file.empty()) {
        log_file = std::fopen(o.log_file.c_str(), "w");
        if (!log_file) {
            say("cannot write the log file " + o.log_file);
            return 1;
        }
        file_sink = std::make_unique<FileSink>(log_file);
    }
    // --dump-ui keeps the terminal for the dump and its problems.
    ConsoleSink console(!file_sink && !o.dump_ui, o.verbose && !o.dump_ui);
    engine::add_log_sink(&console);
    if (file_sink) engine::add_log_sink(file_sink.get());
    struct Cleanup {
        engine::LogSink* console;
        engine::LogSink* file_sink;
        ~Cleanup() {
            engine::remove_log_sink(console);
            if (file_sink) engine::remove_log_sink(file_sink);
        }
    } cleanup{&console, file_sink.get()};
    // Whatever the run's status, a log that lost lines turns it into a failure.
    auto finish = [&](int rc) {
        engine::remove_log_sink(file_sink.get());
        if (log_file && !close_stream(log_file)) {
            say("cannot write the log file " + o.log_file + ": " + std::strerror(errno));
            if (rc == 0) rc = 1;
        }
        log_file = nullptr;
        return rc;
    };
    return finish(run_mode(o, headless, offscreen));
}

static int run_mode(const Options& o, bool headless, bool offscreen) {
    // Ctrl+C or a kill ends a run without a window between two frames.
    std::optional<StopSignals> signals;
    if (headless || offscreen || o.campaign) signals.emplace();
    if (o.campaign) return run_campaign(o);
    if (o.check_content) {
        auto dir =
            o.content_dir.empty() ? default_content_dir() : std::filesystem::path(o.content_dir);
        int faults = check_content(dir);
        std::printf("traceblade: content check: %d fault%s\n", faults, faults == 1 ? "" : "s");
        return faults ? 1 : 0;
    }
    int rc = 0;
    if (headless || offscreen) {
        engine::NullAudioOutput audio;
        Session session;
        if (auto err = session.init(o, &audio)) {
            engine::log_error(*err);  // standard error, and the log file when there is one
            return 2;
        }
        rc = offscreen ? run_offscreen(o, session) : run_headless(o, session);
        if (!session.shutdown() && rc == 0) rc = 1;
    } else {
        rc = run_window(o);
    }
    return rc;
}

namespace {
std::vector<std::string> current_arguments;
}  // namespace

const std::vector<std::string>& command_line_arguments() {
    return current_arguments;
}

int run_command_line(const std::vector<std::string>& args) {
    current_arguments = args;
    struct Forget {
        ~Forget() { current_arguments.clear(); }
    } forget;
    std::clearerr(stdout);  // a run's own failure only, when several share the process
    std::string error;
    auto options = parse_options(args, error);
    if (!options) {
        std::string_view rest = error;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            say(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        }
        return 2;
    }
    int rc = run(*options);
    // What was asked for must have reached standard output whole.
    if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && rc == 0) {
        say(std::string("cannot write the standard output: ") + std::strerror(errno));
        rc = 1;
    }
    return rc;
}

}  // namespace app
