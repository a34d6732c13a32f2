#pragma once
// What every fuzz target shares: the rule it checks on each input. A loader may refuse an
// input, but only with one line naming its file; it never crashes, hangs or throws.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/log.hpp"

namespace fuzz {

inline void check_report(const std::string& error, std::string_view source) {
    if (error.empty() || error.rfind(std::string(source) + ":", 0) != 0 ||
        error.find('\n') != std::string::npos) {
        std::fprintf(stderr, "bad report: [%s]\n", error.c_str());
        std::abort();
    }
}

inline void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

// Loaders log what they refuse; a fuzz run of millions of inputs keeps quiet. Call once.
inline void silence_log() {
    static struct Quiet : engine::LogSink {
        void write(std::string_view) override {}
        bool shows_errors() const override { return true; }
    } quiet;
    engine::add_log_sink(&quiet);
}

}  // namespace fuzz
