// Memory over time: the practice scene headless with a finger tracing both codes over and over,
// as a player would for hours (every trace judged, its sounds and haptics played). Prints the
// resident set after 10^5 and 10^6 frames; its anonymous part must agree within 1 %.
//
//   bench_memory [FRAMES]   (default 1000000; the first reading is at a tenth of it)

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "engine/null_audio_output.hpp"

#include "count_allocations.hpp"

namespace {

// The resident set as the page tables have it (statm's counters are per-CPU estimates that
// can lag by dozens of pages), read without touching the heap so the reading adds nothing.
// Anonymous memory is what play could grow; the rest is code and data mapped from files,
// which the kernel pages in 64 KiB at a time as paths first run.
struct Resident {
    double total = 0, anonymous = 0;  // MiB
};

Resident resident() {
    char text[4096] = {};
    int fd = open("/proc/self/smaps_rollup", O_RDONLY);
    if (fd < 0) return {};
    ssize_t n = read(fd, text, sizeof text - 1);
    close(fd);
    if (n <= 0) return {};
    auto field = [&](const char* name) {
        const char* at = std::strstr(text, name);
        long kib = 0;
        if (at) std::sscanf(at + std::strlen(name), "%ld", &kib);
        return static_cast<double>(kib) / 1024.0;
    };
    return {field("\nRss:"), field("\nAnonymous:")};
}

// One trace of a code through the dot centres (canvas pixels), eight frames per step, then a
// pause for the judgement; the same rhythm as the anchor's input scripts.
struct Tracer {
    static engine::Vec2 dot(char d) {
        int i = d - '0';
        return {250.0f + static_cast<float>(i % 3) * 290,
                1190.0f + static_cast<float>(i / 3) * 290};
    }
    static std::vector<engine::InputEvent> turn(const std::vector<std::string>& codes) {
        using K = engine::InputEvent::Kind;
        std::vector<engine::InputEvent> out;
        auto idle = [&](int n) {
            for (int i = 0; i < n; ++i)
                out.push_back({K::PointerMove, -1, {}, {}});  // finger -1: nothing this frame
        };
        for (const std::string& code : codes) {
            out.push_back({K::PointerDown, 0, dot(code[0]), {}});
            for (std::size_t k = 1; k < code.size(); ++k) {
                engine::Vec2 a = dot(code[k - 1]), b = dot(code[k]);
                for (int s = 1; s <= 8; ++s)
                    out.push_back(
                        {K::PointerMove, 0, a + (b - a) * (static_cast<float>(s) / 8), {}});
            }
            out.push_back({K::PointerUp, 0, dot(code.back()), {}});
            idle(30);
        }
        idle(80);
        return out;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const long total = argc > 1 ? std::atol(argv[1]) : 1000000;
    const long first = total / 10;
    std::string tmpl = (std::filesystem::temp_directory_path() / "tb-bench-XXXXXX").string();
    std::filesystem::path dir = mkdtemp(tmpl.data());
    app::Options o;
    o.data_dir = (dir / "data").string();
    o.practice = "0148,2478";
    engine::NullAudioOutput audio;
    app::Session session;
    if (auto err = session.init(o, &audio)) {
        std::fprintf(stderr, "bench_memory: %s\n", err->c_str());
        return 1;
    }
    const std::vector<engine::InputEvent> turn = Tracer::turn({"0148", "2478"});
    const float dt = 1.0f / 60.0f;
    Resident at_first;
    long long allocations_before = 0;
    for (long f = 0; f < total; ++f) {
        const engine::InputEvent& e = turn[static_cast<std::size_t>(f) % turn.size()];
        if (e.finger >= 0) session.push_input(e);
        session.step(dt);
        if (f + 1 == first) {
            at_first = resident();
            allocations_before = g_allocations.load();
        }
    }
    const Resident at_end = resident();
    const double growth = (at_end.anonymous - at_first.anonymous) / at_first.anonymous * 100;
    std::printf(
        "frames %ld: RSS %.2f MiB (%.2f anonymous) after %ld, %.2f MiB (%.2f anonymous) "
        "after %ld: anonymous %+.2f %%; %llu sounds played; %.3f heap allocations per "
        "frame after the first reading\n",
        total, at_first.total, at_first.anonymous, first, at_end.total, at_end.anonymous, total,
        growth, static_cast<unsigned long long>(audio.log().total()),
        static_cast<double>(g_allocations.load() - allocations_before) /
            static_cast<double>(total - first));
    std::filesystem::remove_all(dir);
    if (growth > 1.0) {
        std::printf("bench_memory: anonymous memory grew by more than 1 %%\n");
        return 1;
    }
    return 0;
}
