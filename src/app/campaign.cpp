#include "app/campaign.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "app/session.hpp"
#include "app/stop_signal.hpp"
#include "combat/PlayerController.hpp"
#include "content/names.hpp"
#include "engine/log.hpp"
#include "engine/null_audio_output.hpp"
#include "engine/ui.hpp"

namespace app {

namespace fs = std::filesystem;

namespace {

// A try ends at the win or game-over screen; a stuck one ends here, as lost.
constexpr std::uint64_t kTryFrames = 60 * 60 * 10;
// Frames a lost duel's kick may take to land, well before Retry shows.
constexpr std::uint64_t kKickFrames = 60;

bool showing(Session& s, const std::string& rest) {
    const engine::SceneObject* o = s.scene().find(content::names::canvas_path(rest));
    return o && o->active_in_hierarchy();
}

// Counts the turns as the game tells them: each reward is a turn won, each wrong code in the
// fight a turn lost (menu mistakes are wrong traces but no turn).
struct TurnCounter : engine::LogSink {
    Session* session = nullptr;
    int rewards = 0, bad = 0, bad_in_fight = 0;
    std::string last_problem;
    void write_error(std::string_view line) override {
        last_problem = line;
        write(line);
    }
    void write(std::string_view line) override {
        if (line.rfind("Reward: ", 0) == 0) ++rewards;
        if (line == "Bad Pattern") {
            ++bad;
            if (session && !showing(*session, content::names::kMainMenu)) ++bad_in_fight;
        }
    }
};

// The throw-away progress lives in memory where the system offers it: every reward saves the
// attack counters with a sync, and a disk would set the pace of the whole run. A TMPDIR of the
// user's own choosing comes first.
fs::path scratch_root() {
    std::error_code ec;
    if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp && fs::is_directory(tmp, ec))
        return tmp;
    const fs::path shm = "/dev/shm";
    if (fs::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0) return shm;
    return fs::temp_directory_path();
}

std::size_t peak_rss_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<std::size_t>(u.ru_maxrss);
}

// The levels the campaign plays: from the first asked for, those whose file is there.
std::vector<int> levels_there(const Options& o, const fs::path& content) {
    std::vector<int> out;
    const int first = o.level ? (o.level->chapter - 1) * 10 + o.level->level - 1 : 0;
    for (int index = first; index < 30; ++index) {
        std::error_code ec;
        const fs::path file = content / ("Chapters/Chapter " + std::to_string(index / 10 + 1)) /
                              ("Level_" + std::to_string(index % 10 + 1) + ".json");
        if (fs::exists(file, ec)) out.push_back(index);
    }
    return out;
}

// One game for the whole run, as a player keeps playing: the bot presses Next after a win and
// Retry after a game over, and the game loads the stored level. The campaign only steps in to
// skip a level that is not made yet (the stored progress moves on to the next one there is)
// and to move on after the last try of a lost level.
class Campaign {
public:
    Campaign(const Options& o, const fs::path& data, const std::vector<int>& levels)
        : base_(o), levels_(levels) {
        Options first = o;
        first.level = Options::Level{levels[0] / 10 + 1, levels[0] % 10 + 1};
        first.data_dir = data.string();
        first.input_script.clear();
        first.record.clear();
        if (!first.autoplay) first.autoplay = Skill{};
        counter_.session = &session_;
        if (auto error = session_.init(first, &audio_)) error_ = *error;
        session_.set_screen(render::Frame::fit({1080, 1920}));
    }

    void play(CampaignRun& out) {
        if (!error_.empty()) {
            for (int index : levels_)
                out.levels.push_back(unplayed(index, error_));
            return;
        }
        engine::add_log_sink(&counter_);
        const float dt = session_.loop().fixed_delta();
        std::size_t at = 0;
        LevelRun run = fresh(levels_[0]);
        begin_try();
        while (at < levels_.size()) {
            if ((out.stopped_by = stop_signal())) break;  // the table so far, and the cleanup
            session_.step(dt);
            ++frames_;
            game_seconds_ += dt;
            if (scene_changed()) begin_try();
            const std::uint64_t in_try = frames_ - try_start_;
            if (in_try == 2 && shown(level_error_)) {
                out.levels.push_back(unplayed(levels_[at], counter_.last_problem.empty()
                                                               ? "the level could not be loaded"
                                                               : counter_.last_problem));
                counter_.last_problem.clear();
                if (++at < levels_.size()) go_to(levels_[at], true);
                if (at < levels_.size()) run = fresh(levels_[at]);
                continue;
            }
            const bool won = shown(win_);
            const bool lost = shown(game_over_) || in_try > kTryFrames;
            if (!won && !lost) continue;
            if (result_seen_) continue;  // waiting for the bot to press on
            result_seen_ = true;
            // A lost duel shows its screen as the boss's kick starts: the health the table
            // reports is what the kick leaves, a moment later (Retry comes later still).
            int health = hero_health();
            for (std::uint64_t i = 0; !won && health > 0 && hub_ && i < kKickFrames; ++i) {
                session_.step(dt);
                ++frames_;
                game_seconds_ += dt;
                if (hub_) health = hero_health();
            }
            end_try(run, won, in_try * dt, health);
            if (!won && run.tries < static_cast<int>(base_.retries)) {
                if (in_try > kTryFrames) go_to(levels_[at], true);  // stuck: start it again
                continue;                                           // the bot presses Retry
            }
            out.levels.push_back(run);
            if (++at == levels_.size()) break;
            run = fresh(levels_[at]);
            // After a win the game stored the next level; the one there is may lie further on.
            go_to(levels_[at], !won);
        }
        engine::remove_log_sink(&counter_);
        out.game_seconds += game_seconds_;
    }

private:
    static LevelRun fresh(int index) {
        LevelRun r;
        r.chapter = index / 10 + 1;
        r.level = index % 10 + 1;
        return r;
    }
    static LevelRun unplayed(int index, const std::string& why) {
        LevelRun r = fresh(index);
        r.loaded = false;
        r.problem = why;
        return r;
    }
    // A new scene (the game reloaded it, and the old one is gone): a try starts, and the
    // screens it watches are found again.
    bool scene_changed() {
        if (hub_) return false;
        engine::Scene& scene = session_.scene();
        hub_ = scene.find(content::names::kMainCamera);
        win_ = scene.find(content::names::canvas_path(content::names::kWin));
        game_over_ = scene.find(content::names::canvas_path(content::names::kGameOver));
        level_error_ = scene.find(content::names::canvas_path(
            std::string(content::names::kMainMenu) + "/" + content::names::kLevelError));
        return true;
    }
    static bool shown(const engine::Ref<engine::SceneObject>& o) {
        return o && o->active_in_hierarchy();
    }
    int hero_health() {
        if (const auto* hero = session_.scene().find(content::names::kPlayer))
            if (const auto* fighter = hero->get_component<PlayerController>())
                return std::max(0, fighter->hp);
        return 0;
    }
    void begin_try() {
        try_start_ = frames_;
        result_seen_ = false;
        rewards_ = counter_.rewards;
        bad_ = counter_.bad;
        bad_in_fight_ = counter_.bad_in_fight;
        if (Bot* bot = session_.bot()) {
            timeouts_ = bot->seen().timeouts;
            bot->forget_duel();
        }
        scene_changed();
    }
    void end_try(LevelRun& run, bool won, double seconds, int health) {
        counter_.last_problem.clear();  // the load that began this try went well
        ++run.tries;
        run.won = won;
        run.seconds = seconds;
        const int timeouts = session_.bot() ? session_.bot()->seen().timeouts - timeouts_ : 0;
        run.timeouts = timeouts;
        run.wrong = counter_.bad - bad_ - timeouts;
        run.turns = counter_.rewards - rewards_ + counter_.bad_in_fight - bad_in_fight_;
        run.duel_low.reset();
        if (session_.bot() && session_.bot()->seen().duel_seen)
            run.duel_low = std::min(1.0f, session_.bot()->seen().duel_low);
        // The report (not the bot) reads the hero's health: its bar hides when the hero falls.
        run.health = health;
    }
    // Stores a level as the progress; `now` reloads the game on it at once.
    void go_to(int index, bool now) {
        engine::Preferences& prefs = session_.preferences();
        prefs.set_int("Chapter", index / 10 + 1);
        prefs.set_int("Level", index % 10 + 1);
        prefs.save();
        if (now) session_.scene().load_scene(0);
    }

    const Options& base_;
    const std::vector<int>& levels_;
    engine::NullAudioOutput audio_;
    Session session_;
    TurnCounter counter_;
    std::string error_;
    engine::Ref<engine::SceneObject> hub_, win_, game_over_, level_error_;
    std::uint64_t frames_ = 0, try_start_ = 0;
    double game_seconds_ = 0;
    bool result_seen_ = false;
    int rewards_ = 0, bad_ = 0, bad_in_fight_ = 0, timeouts_ = 0;
};

}  // namespace

CampaignRun play_campaign(const Options& o) {
    CampaignRun out;
    const auto started = std::chrono::steady_clock::now();
    const fs::path content =
        o.content_dir.empty() ? default_content_dir() : fs::path(o.content_dir);
    auto give_up = [&](std::string why, int status) {
        out.problem = std::move(why);
        out.problem_status = status;
        return out;
    };
    {
        std::error_code ec;
        if (!fs::is_directory(content, ec))
            return give_up("content directory " + content.string() + " not found", 2);
    }
    // A throw-away data directory unless one is given: the campaign leaves no progress behind.
    // It is made new, with a name nobody can foresee and for its owner only, as the scratch
    // root may be shared with other users.
    const bool own_dir = o.data_dir.empty();
    fs::path data = o.data_dir;
    if (own_dir) {
        std::string name = (scratch_root() / "traceblade-campaign-XXXXXX").string();
        if (!::mkdtemp(name.data()))
            return give_up("cannot make a scratch folder in " + scratch_root().string() + ": " +
                               std::strerror(errno),
                           1);
        data = name;
    }
    const std::vector<int> levels = levels_there(o, content);
    if (!levels.empty()) {
        auto campaign = std::make_unique<Campaign>(o, data, levels);
        campaign->play(out);
    }
    if (own_dir) {
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    out.wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    out.peak_rss_kib = peak_rss_kib();
    return out;
}

std::string campaign_line(const LevelRun& r) {
    char buf[256];
    const std::string level = std::to_string(r.chapter) + ":" + std::to_string(r.level);
    if (!r.loaded) {
        std::snprintf(buf, sizeof buf, "%-5s not played: %s", level.c_str(), r.problem.c_str());
        return buf;
    }
    char duel[16] = "-";
    if (r.duel_low) std::snprintf(duel, sizeof duel, "%.2f", *r.duel_low);
    std::snprintf(buf, sizeof buf,
                  "%-5s %-4s  tries %d  %6.1f s  turns %3d  wrong %2d  time-outs %2d  health %3d  "
                  "duel low %s",
                  level.c_str(), r.won ? "won" : "lost", r.tries, r.seconds, r.turns, r.wrong,
                  r.timeouts, r.health, duel);
    return buf;
}

std::string campaign_summary(const CampaignRun& c) {
    int won = 0, lost = 0, missing = 0;
    for (const LevelRun& r : c.levels)
        (!r.loaded ? missing : r.won ? won : lost) += 1;
    char buf[256];
    const double ratio = c.wall_seconds > 0 ? c.game_seconds / c.wall_seconds : 0;
    std::snprintf(buf, sizeof buf,
                  "campaign: %zu levels, %d won, %d lost, %d not played; %.1f game s in %.2f wall "
                  "s (%.0fx real time)",
                  c.levels.size(), won, lost, missing, c.game_seconds, c.wall_seconds, ratio);
    return buf;
}

std::string campaign_csv(const CampaignRun& c) {
    std::ostringstream out;
    out << "chapter,level,played,won,tries,seconds,turns,wrong,timeouts,health,duel_low\n";
    for (const LevelRun& r : c.levels) {
        out << r.chapter << ',' << r.level << ',' << (r.loaded ? 1 : 0) << ',' << (r.won ? 1 : 0)
            << ',' << r.tries << ',' << r.seconds << ',' << r.turns << ',' << r.wrong << ','
            << r.timeouts << ',' << r.health << ',';
        if (r.duel_low) out << *r.duel_low;
        out << '\n';
    }
    return out.str();
}

int run_campaign(const Options& o) {
    const CampaignRun c = play_campaign(o);
    if (!c.problem.empty()) {
        engine::log_error(c.problem);
        return c.problem_status;
    }
    for (const LevelRun& r : c.levels)
        std::printf("%s\n", campaign_line(r).c_str());
    std::printf("%s\n", campaign_summary(c).c_str());
    int status = 0;
    if (!o.csv.empty()) {
        std::FILE* f = std::fopen(o.csv.c_str(), "w");
        const std::string text = campaign_csv(c);
        bool ok =
            f && std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
        const int e = errno;
        if (f && std::fclose(f) != 0) ok = false;
        if (!ok) {
            engine::log_error("cannot write " + o.csv + ": " + std::strerror(e ? e : errno));
            status = 1;
        }
    }
    if (c.stopped_by) return stopped_status(c.stopped_by);
    const bool all_won = !c.levels.empty() && std::all_of(c.levels.begin(), c.levels.end(),
                                                          [](const LevelRun& r) { return r.won; });
    return all_won ? status : 1;
}

}  // namespace app
