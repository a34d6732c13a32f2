#pragma once
// The two analytics services the game reports to: the progression service (start, complete
// and fail of a level, with three progression strings) and the publisher's kit (game started
// and game finished). On the desktop both write one JSON object per line to a file in the data
// directory, so a person, a test or the bot can read what was reported. Fire-and-forget: a
// write that fails is reported once and never stops the game. The file only ever holds whole
// lines: each report goes out in one append, one cut short (a full disk) is taken back, and a
// torn tail left by an earlier run is cut off before the next report.

#include <deque>
#include <filesystem>
#include <string>

namespace core {

enum class ProgressionStatus { Start, Complete, Fail };

class Analytics {
public:
    // Without a file the reports are kept in memory only.
    explicit Analytics(std::filesystem::path file = {});
    ~Analytics();
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // The progression service.
    void initialize();
    void progression(ProgressionStatus status, const std::string& progression1,
                     const std::string& progression2, const std::string& progression3);
    // The publisher's kit.
    void game_started(const std::string& level);
    void game_finished(bool completed, int score, const std::string& level);

    // The latest reports, oldest first, as the JSON lines written (a bounded window).
    const std::deque<std::string>& recent() const { return recent_; }
    static constexpr std::size_t kRecentKept = 256;

private:
    void record(std::string line);
    bool open_file();
    void fail(const std::string& why);
    std::filesystem::path path_;
    int fd_ = -1;
    bool failed_ = false;
    std::deque<std::string> recent_;
};

}  // namespace core
