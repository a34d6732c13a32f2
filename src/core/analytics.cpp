#include "core/analytics.hpp"

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "engine/log.hpp"

namespace core {

namespace {

const char* status_name(ProgressionStatus s) {
    switch (s) {
        case ProgressionStatus::Start:
            return "start";
        case ProgressionStatus::Complete:
            return "complete";
        case ProgressionStatus::Fail:
            return "fail";
    }
    return "?";
}

}  // namespace

Analytics::Analytics(std::filesystem::path file) : path_(std::move(file)) {}

Analytics::~Analytics() {
    if (file_) std::fclose(file_);
}

void Analytics::record(std::string line) {
    recent_.push_back(line);
    if (recent_.size() > kRecentKept) recent_.pop_front();
    if (path_.empty() || failed_) return;
    if (!file_) {
        std::error_code ec;  // a fresh data directory may not exist yet
        if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
        file_ = std::fopen(path_.c_str(), "a");
    }
    line += '\n';
    const bool ok = file_ && std::fwrite(line.data(), 1, line.size(), file_) == line.size() &&
                    std::fflush(file_) == 0;
    if (!ok) {
        // Once: the game goes on without its reports.
        failed_ = true;
        engine::log_error("analytics: cannot write " + path_.filename().string() + " (" +
                          std::strerror(errno) + "); reports are no longer saved");
        if (file_) std::fclose(file_);
        file_ = nullptr;
    }
}

void Analytics::initialize() {
    record(nlohmann::json{{"service", "progression"}, {"event", "initialize"}}.dump());
}

void Analytics::progression(ProgressionStatus status, const std::string& p1, const std::string& p2,
                            const std::string& p3) {
    record(nlohmann::json{
        {"service", "progression"}, {"event", status_name(status)}, {"progression", {p1, p2, p3}}}
               .dump());
}

void Analytics::game_started(const std::string& level) {
    record(nlohmann::json{{"service", "publisher"}, {"event", "game_started"}, {"level", level}}
               .dump());
}

void Analytics::game_finished(bool completed, int score, const std::string& level) {
    record(nlohmann::json{{"service", "publisher"},
                          {"event", "game_finished"},
                          {"completed", completed},
                          {"score", score},
                          {"level", level}}
               .dump());
}

}  // namespace core
