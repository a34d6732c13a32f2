/*
 * Turns each game event into one compact JSON object and passes it to record, which keeps it in
 * memory and appends it to the file. The file is opened lazily by the first record, and open_file
 * repairs its tail before anything is appended. The first failure goes through fail, which closes
 * the descriptor and sets failed_; from then on reports reach only the in-memory window.
 */
#include "core/analytics.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    if (fd_ >= 0) ::close(fd_);
}

// Opens for appending without following a link (the data directory may sit where others can
// write), and cuts a torn last line back to the last whole one.
bool Analytics::open_file() {
    std::error_code ec;  // a fresh data directory may not exist yet
    if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY,
                 0644);
    if (fd_ < 0) return false;
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return false;
    if (!S_ISREG(st.st_mode) || st.st_size == 0) return true;
    // Reading needs a descriptor of its own: this one only appends.
    const int in = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (in < 0) return false;
    // Walks back from the end in blocks of up to 4096 bytes, looking for the last newline. With
    // "abc\ndefg" (8 bytes) the scan stops at i = 4, so end becomes 4 and whole stays false, and
    // the file is cut to "abc\n". Without a newline, end reaches 0 and the file is emptied.
    off_t end = st.st_size;
    char buf[4096];
    bool whole = false;
    while (end > 0) {
        const off_t from = end > static_cast<off_t>(sizeof buf) ? end - sizeof buf : 0;
        const ssize_t n = ::pread(in, buf, static_cast<std::size_t>(end - from), from);
        if (n <= 0) break;
        ssize_t i = n;
        while (i > 0 && buf[i - 1] != '\n')
            --i;
        if (i > 0) {
            whole = from + i == st.st_size;
            end = from + i;
            break;
        }
        end = from;
    }
    ::close(in);
    if (!whole && ::ftruncate(fd_, end) != 0) return false;
    return true;
}

void Analytics::fail(const std::string& why) {
    // Once: the game goes on without its reports.
    failed_ = true;
    engine::log_error("analytics: cannot write " + path_.filename().string() + " (" + why +
                      "); reports are no longer saved");
    // open_file can return false with fd_ already open, so it is closed here; the reset to -1
    // keeps the destructor from closing it again.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void Analytics::record(std::string line) {
    // Stored before the newline is added and before any file check, so recent() also holds reports
    // that never reach the file.
    recent_.push_back(line);
    if (recent_.size() > kRecentKept) recent_.pop_front();
    if (path_.empty() || failed_) return;
    if (fd_ < 0 && !open_file()) {
        const int e = errno;
        fail(e == ELOOP ? "it is a symbolic link" : std::strerror(e));
        return;
    }
    line += '\n';
    // The size before the write is the length to return to if only part of the line gets out.
    struct stat st {};
    const bool regular = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    ssize_t n = -1;
    do {
        n = ::write(fd_, line.data(), line.size());
    } while (n < 0 && errno == EINTR);
    if (n == static_cast<ssize_t>(line.size())) return;
    // A short write sets no errno, so it is reported as a full disk.
    const int e = n < 0 ? errno : ENOSPC;
    // A line cut short is taken back, so the file still ends on a whole record.
    if (regular && n > 0) {
        [[maybe_unused]] const int rc = ::ftruncate(fd_, st.st_size);
    }
    fail(std::strerror(e));
}

void Analytics::initialize() {
    record(nlohmann::json{{"service", "progression"}, {"event", "initialize"}}.dump());
}

void Analytics::progression(ProgressionStatus status, const std::string& p1, const std::string& p2,
                            const std::string& p3) {
    // The three strings become a JSON array, so their order carries their meaning.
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
