#pragma once
// Ctrl+C and a polite kill (SIGINT, SIGTERM) for the runs without a window: the run finishes
// its frame, ends its record and its table whole, cleans up and exits 128 + the signal, as a
// shell expects. The window hears of them through its own event queue.

namespace app {

class StopSignals {
public:
    StopSignals();  // catches both for as long as it lives
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
};

// The signal caught since the last StopSignals was made, or 0.
int stop_signal();

// The exit status for a run stopped by `signal`.
inline int stopped_status(int signal) {
    return 128 + signal;
}

}  // namespace app
