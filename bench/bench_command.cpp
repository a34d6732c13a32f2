// The traceblade command as a player's shell starts it, in a process of its own: the CPU time
// a run takes (user and system, from wait4) and its peak resident memory. The peak is read
// from the process's own page tables at its exit (a ptrace exit stop), not from rusage, whose
// maxrss also counts the pages of whatever forked the process before it ran the program.
//
//   [TB_COMMAND=another/traceblade] bench_command [--benchmark_filter=...]
// Runs: --version; the practice scene headless for 1 frame (start-up) and for 600 frames with
// a finger tracing its two codes; the game's own start (the menu) and a boss level's start, 1
// frame each; one offscreen picture; the bot's campaign of the last level;
// the content check.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct RunCost {
    double cpu_seconds = 0;
    double peak_mib = 0;       // VmHWM: the process's own pages at their most
    double file_mib = 0;       // of the resident set at exit: mapped from files (code, data)
    double anonymous_mib = 0;  // and anonymous (heap, stacks)
    bool ok = false;
};

double status_mib(const std::string& status, const char* field) {
    const std::size_t at = status.find(field);
    if (at == std::string::npos) return 0;
    return std::strtod(status.c_str() + at + std::strlen(field), nullptr) / 1024.0;
}

RunCost run_command(const std::vector<std::string>& args) {
    RunCost cost;
    std::vector<char*> argv;
    const char* other = std::getenv("TB_COMMAND");
    std::string program = other && *other ? other : TRACEBLADE_COMMAND;
    argv.push_back(program.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0) return cost;
    if (child == 0) {
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);  // waits for the options below
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ptrace(PTRACE_SETOPTIONS, child, nullptr,
           reinterpret_cast<void*>(PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL));
    ptrace(PTRACE_CONT, child, nullptr, nullptr);
    struct rusage usage {};
    for (;;) {
        if (wait4(child, &status, 0, &usage) < 0) return cost;
        if (WIFEXITED(status) || WIFSIGNALED(status)) break;
        if (!WIFSTOPPED(status)) continue;
        int deliver = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            std::ifstream in("/proc/" + std::to_string(child) + "/status");
            const std::string text((std::istreambuf_iterator<char>(in)), {});
            cost.peak_mib = status_mib(text, "VmHWM:");
            cost.file_mib = status_mib(text, "RssFile:");
            cost.anonymous_mib = status_mib(text, "RssAnon:");
        } else if (status >> 8 != (SIGTRAP | (PTRACE_EVENT_EXEC << 8)) &&
                   WSTOPSIG(status) != SIGTRAP) {
            deliver = WSTOPSIG(status);
        }
        ptrace(PTRACE_CONT, child, nullptr, reinterpret_cast<void*>(static_cast<long>(deliver)));
    }
    cost.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    cost.cpu_seconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return cost;
}

// The anchor's rhythm: eight frames from dot to dot, a pause for each judgement.
std::string drag_script(int frames) {
    auto dot = [](char d) {
        const int i = d - '0';
        return std::pair<float, float>{250.0f + static_cast<float>(i % 3) * 290,
                                       1190.0f + static_cast<float>(i / 3) * 290};
    };
    std::string out;
    int f = 60;
    for (;;) {
        for (const char* code : {"0148", "2478"}) {
            const int len = static_cast<int>(std::strlen(code));
            if (f + 8 * len + 2 >= frames) return out;
            auto [x, y] = dot(code[0]);
            out +=
                std::to_string(f++) + " down " + std::to_string(x) + " " + std::to_string(y) + "\n";
            for (int k = 1; k < len; ++k) {
                auto [ax, ay] = dot(code[k - 1]);
                auto [bx, by] = dot(code[k]);
                for (int s = 1; s <= 8; ++s) {
                    const float t = static_cast<float>(s) / 8;
                    out += std::to_string(f++) + " move " + std::to_string(ax + (bx - ax) * t) +
                           " " + std::to_string(ay + (by - ay) * t) + "\n";
                }
            }
            auto [ux, uy] = dot(code[len - 1]);
            out +=
                std::to_string(f) + " up " + std::to_string(ux) + " " + std::to_string(uy) + "\n";
            f += 30;
        }
        f += 80;
    }
}

void measure(benchmark::State& state, std::vector<std::string> args, bool with_data) {
    std::string tmpl = (fs::temp_directory_path() / "tb-bench-XXXXXX").string();
    const fs::path dir = mkdtemp(tmpl.data());
    for (std::string& a : args) {
        if (a == "@script") {
            a = (dir / "drag.txt").string();
            std::ofstream(a) << drag_script(600);
        } else if (a == "@picture") {
            a = (dir / "shot.png").string();
        }
    }
    if (with_data) {
        args.push_back("--data-dir");
        args.push_back((dir / "data").string());
    }
    double peak = 0, file = 0, anonymous = 0;
    for (auto _ : state) {
        const RunCost c = run_command(args);
        if (!c.ok) {
            state.SkipWithError("the command failed");
            break;
        }
        state.SetIterationTime(c.cpu_seconds);
        peak = std::max(peak, c.peak_mib);
        file = std::max(file, c.file_mib);
        anonymous = std::max(anonymous, c.anonymous_mib);
    }
    state.counters["peak_MiB"] = peak;
    state.counters["file_MiB"] = file;
    state.counters["anon_MiB"] = anonymous;
    fs::remove_all(dir);
}

void BM_CommandVersion(benchmark::State& state) {
    measure(state, {"--version"}, false);
}
void BM_CommandPracticeStart(benchmark::State& state) {
    measure(state, {"--headless", "--practice", "0148,2478", "--frames", "1"}, true);
}
void BM_CommandMenuStart(benchmark::State& state) {
    measure(state, {"--headless", "--frames", "1"}, true);
}
void BM_CommandLevelStart(benchmark::State& state) {
    measure(state, {"--headless", "--level", "1:5", "--frames", "1"}, true);
}
void BM_CommandPracticeDrag600(benchmark::State& state) {
    measure(
        state,
        {"--headless", "--practice", "0148,2478", "--frames", "600", "--input-script", "@script"},
        true);
}
void BM_CommandScreenshot(benchmark::State& state) {
    measure(state, {"--screenshot", "@picture"}, true);
}
// The last level's campaign (its duel included) and the content check.
void BM_CommandCampaignLastLevel(benchmark::State& state) {
    measure(state, {"--campaign", "--autoplay=expert", "--level", "3:10"}, true);
}
void BM_CommandCheckContent(benchmark::State& state) {
    measure(state, {"--check-content"}, false);
}
// Times are the child's CPU (user + system), the figure the anchor's comparison uses.
BENCHMARK(BM_CommandVersion)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandPracticeStart)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandMenuStart)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandLevelStart)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandPracticeDrag600)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandScreenshot)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandCampaignLastLevel)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandCheckContent)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
