#include "app/run.hpp"

#include <cstdio>
#include <memory>

#include "app/dump.hpp"
#include "app/frontends.hpp"
#include "app/session.hpp"
#include "engine/log.hpp"
#include "engine/null_audio_output.hpp"

namespace app {

namespace {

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
        std::puts("traceblade: headless run of 600 frames (use --frames N for another length)");
    }
    for (std::uint64_t i = 0; i < frames && !session.quit_requested(); ++i) {
        session.step(dt);
        if (o.dump_ui) {
            std::fputs(dump_ui(session.scene()).c_str(), stdout);
            break;
        }
    }
    return 0;
}

int run(const Options& o) {
    if (o.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("traceblade %s\n", TRACEBLADE_VERSION);
        return 0;
    }
    if (o.check_content) {
        auto dir =
            o.content_dir.empty() ? default_content_dir() : std::filesystem::path(o.content_dir);
        int faults = check_content(dir);
        std::printf("traceblade: content check: %d fault%s\n", faults, faults == 1 ? "" : "s");
        return faults ? 1 : 0;
    }
    const bool offscreen = !o.screenshot.empty();
    const bool headless = o.headless || o.dump_ui;

    std::FILE* log_file = nullptr;
    std::unique_ptr<FileSink> sink;
    if (!o.log_file.empty()) {
        log_file = std::fopen(o.log_file.c_str(), "w");
        if (!log_file) {
            std::fprintf(stderr, "traceblade: cannot write the log file %s\n", o.log_file.c_str());
            return 1;
        }
        sink = std::make_unique<FileSink>(log_file);
    } else if ((headless || offscreen) && !o.dump_ui) {
        sink = std::make_unique<FileSink>(stdout);
    }
    if (sink) engine::add_log_sink(sink.get());
    struct Cleanup {
        engine::LogSink* sink;
        std::FILE* file;
        ~Cleanup() {
            if (sink) engine::remove_log_sink(sink);
            if (file) std::fclose(file);
        }
    } cleanup{sink.get(), log_file};

    int rc = 0;
    if (headless || offscreen) {
        engine::NullAudioOutput audio;
        Session session;
        if (auto err = session.init(o, &audio)) {
            std::fprintf(stderr, "traceblade: %s\n", err->c_str());
            return 2;
        }
        rc = offscreen ? run_offscreen(o, session) : run_headless(o, session);
        session.shutdown();
    } else {
        rc = run_window(o);
    }
    return rc;
}

}  // namespace app
