#pragma once
// A headless campaign: the bot plays every level there is, in order, retrying lost levels,
// and the run is told as one line per level and a summary (and optionally CSV).

#include <optional>
#include <string>
#include <vector>

#include "app/options.hpp"

namespace app {

struct LevelRun {
    int chapter = 1;
    int level = 1;
    bool loaded = true;
    std::string problem;  // why it could not be played
    bool won = false;
    int tries = 0;
    double seconds = 0;  // game seconds of the last try
    int turns = 0;
    int wrong = 0;
    int timeouts = 0;
    int health = 0;                 // the hero's health at the end
    std::optional<float> duel_low;  // the lowest the growth bar fell, boss levels only
};

struct CampaignRun {
    std::vector<LevelRun> levels;
    double game_seconds = 0;  // all tries of all levels
    double wall_seconds = 0;
    std::size_t peak_rss_kib = 0;
    // Why no level could be played at all (no content, no scratch folder), and the exit
    // status that goes with it.
    std::string problem;
    int problem_status = 0;
    int stopped_by = 0;  // the signal that ended the run early, if one did
};

// Plays from o.level (default 1:1) through chapter 3 level 10, skipping levels whose file
// is not there, with the bot at o.autoplay (default average), o.retries tries a level.
CampaignRun play_campaign(const Options& o);

std::string campaign_line(const LevelRun& run);
std::string campaign_summary(const CampaignRun& run);
std::string campaign_csv(const CampaignRun& run);

// --campaign: prints the table, writes --csv; 0 when every level was won, 1 when one was lost
// or not played or a write failed, 2 when the content cannot be found.
int run_campaign(const Options& o);

}  // namespace app
