#include "app/stop_signal.hpp"

#include <csignal>

namespace app {

namespace {

volatile std::sig_atomic_t g_caught = 0;
struct sigaction g_old_int {};
struct sigaction g_old_term {};

extern "C" void note_signal(int signal) {
    g_caught = signal;
}

}  // namespace

StopSignals::StopSignals() {
    g_caught = 0;
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;  // a write under way completes; the loop looks at the flag
    sigaction(SIGINT, &sa, &g_old_int);
    sigaction(SIGTERM, &sa, &g_old_term);
}

StopSignals::~StopSignals() {
    sigaction(SIGINT, &g_old_int, nullptr);
    sigaction(SIGTERM, &g_old_term, nullptr);
}

int stop_signal() {
    return g_caught;
}

}  // namespace app
