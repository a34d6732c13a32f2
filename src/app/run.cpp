#include "app/run.hpp"

#include <cstdio>
#include <fstream>
#include <memory>

#include "engine/frame_loop.hpp"
#include "engine/log.hpp"
#include "engine/preferences.hpp"
#include "engine/scene.hpp"

namespace app {

namespace {

class StreamSink : public engine::LogSink {
public:
    explicit StreamSink(std::FILE* f) : f_(f) {}
    void write(std::string_view line) override {
        std::fwrite(line.data(), 1, line.size(), f_);
        std::fputc('\n', f_);
    }

private:
    std::FILE* f_;
};

}  // namespace

int run(const Options& o) {
    if (o.help) {
        std::fputs(usage().c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("traceblade %s\n", TRACEBLADE_VERSION);
        return 0;
    }
    std::unique_ptr<StreamSink> sink;
    std::FILE* log_file = nullptr;
    if (!o.log_file.empty()) {
        log_file = std::fopen(o.log_file.c_str(), "w");
        if (!log_file) {
            std::fprintf(stderr, "traceblade: cannot write log file %s\n", o.log_file.c_str());
            return 1;
        }
        sink = std::make_unique<StreamSink>(log_file);
    } else {
        sink = std::make_unique<StreamSink>(stdout);
    }
    engine::add_log_sink(sink.get());

    engine::Preferences prefs(o.data_dir.empty() ? engine::Preferences::default_directory()
                                                 : std::filesystem::path(o.data_dir));
    prefs.load();

    engine::Scene scene;
    scene.random.set_seed(o.seed);
    scene.set_service(&prefs);
    engine::FrameLoop loop(scene);
    if (!o.headless)
        std::puts("traceblade: the window front end is not built yet; running headless.");
    std::uint64_t frames = o.frames.value_or(600);
    loop.run(frames);
    std::printf("traceblade: ran %llu frames\n", static_cast<unsigned long long>(frames));
    prefs.save();
    engine::remove_log_sink(sink.get());
    if (log_file) std::fclose(log_file);
    return 0;
}

}  // namespace app
