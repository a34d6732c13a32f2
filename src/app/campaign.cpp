#include "app/campaign.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "app/session.hpp"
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

std::string canvas_path(const std::string& rest) {
    return std::string(content::names::kMainCamera) + "/" + content::names::kCanvas + "/" + rest;
}

bool showing(Session& s, const std::string& rest) {
    const engine::SceneObject* o = s.scene().find(canvas_path(rest));
    return o && o->active_in_hierarchy();
}

// Counts the turns as the game tells them: each reward is a turn won, each wrong code in the
// fight a turn lost (menu mistakes are wrong traces but no turn).
struct TurnCounter : engine::LogSink {
    Session* session = nullptr;
    int rewards = 0, bad = 0, bad_in_fight = 0;
    void write(std::string_view line) override {
        if (line.rfind("Reward: ", 0) == 0) ++rewards;
        if (line == "Bad Pattern") {
            ++bad;
            if (session && !showing(*session, content::names::kMainMenu)) ++bad_in_fight;
        }
    }
};

std::size_t peak_rss_kib() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<std::size_t>(u.ru_maxrss);
}

// One try of a level: a fresh game at that level, the bot playing until a result screen.
void play_try(const Options& base, const fs::path& data, LevelRun& run, std::uint64_t seed,
              double& game_seconds) {
    Options o = base;
    o.level = Options::Level{run.chapter, run.level};
    o.data_dir = data.string();
    o.seed = seed;
    o.input_script.clear();
    o.record.clear();
    if (!o.autoplay) o.autoplay = Skill{};
    engine::NullAudioOutput audio;
    Session session;
    TurnCounter counter;
    counter.session = &session;
    if (auto error = session.init(o, &audio)) {
        run.loaded = false;
        run.problem = *error;
        return;
    }
    session.set_screen({1080, 1920}, 0, 0, 1080, 1920);
    engine::add_log_sink(&counter);
    const float dt = session.loop().fixed_delta();
    std::uint64_t frame = 0;
    bool over = false;
    for (; frame < kTryFrames && !over; ++frame) {
        session.step(dt);
        if (frame == 1 &&
            showing(session, std::string(content::names::kMainMenu) + "/LevelError")) {
            run.loaded = false;
            run.problem = "the level could not be loaded";
            break;
        }
        if (showing(session, content::names::kWin)) {
            run.won = true;
            over = true;
        } else if (showing(session, content::names::kGameOver)) {
            over = true;
        }
    }
    engine::remove_log_sink(&counter);
    run.seconds = static_cast<double>(frame) * dt;
    game_seconds += run.seconds;
    const int timeouts = session.bot() ? session.bot()->seen().timeouts : 0;
    run.timeouts += timeouts;
    run.wrong += counter.bad - timeouts;
    run.turns += counter.rewards + counter.bad_in_fight;
    // The report (not the bot) reads the hero's health: its bar hides when the hero falls.
    if (const auto* hero = session.scene().find(content::names::kPlayer))
        if (const auto* fighter = hero->get_component<PlayerController>())
            run.health = std::max(0, fighter->hp);
    if (session.bot() && session.bot()->seen().duel_seen)
        run.duel_low = std::min(1.0f, session.bot()->seen().duel_low);
    session.shutdown();
}

}  // namespace

CampaignRun play_campaign(const Options& o) {
    CampaignRun out;
    const auto started = std::chrono::steady_clock::now();
    const fs::path content =
        o.content_dir.empty() ? default_content_dir() : fs::path(o.content_dir);
    // A throw-away data directory unless one is given: the campaign leaves no progress behind.
    const bool own_dir = o.data_dir.empty();
    const fs::path data =
        own_dir ? fs::temp_directory_path() / ("traceblade-campaign-" + std::to_string(::getpid()))
                : fs::path(o.data_dir);
    const int first = o.level ? (o.level->chapter - 1) * 10 + o.level->level - 1 : 0;
    for (int index = first; index < 30; ++index) {
        LevelRun run;
        run.chapter = index / 10 + 1;
        run.level = index % 10 + 1;
        std::error_code ec;
        const fs::path file = content / ("Chapters/Chapter " + std::to_string(run.chapter)) /
                              ("Level_" + std::to_string(run.level) + ".json");
        if (!fs::exists(file, ec)) continue;  // not made yet
        for (std::uint64_t t = 0; t < o.retries && !run.won && run.loaded; ++t) {
            ++run.tries;
            run.turns = run.wrong = run.timeouts = 0;
            run.duel_low.reset();
            play_try(o, data, run, o.seed * 1000003u + static_cast<std::uint64_t>(index) * 101u + t,
                     out.game_seconds);
        }
        out.levels.push_back(run);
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
    for (const LevelRun& r : c.levels)
        std::printf("%s\n", campaign_line(r).c_str());
    std::printf("%s\n", campaign_summary(c).c_str());
    if (!o.csv.empty()) {
        std::FILE* f = std::fopen(o.csv.c_str(), "w");
        const std::string text = campaign_csv(c);
        const bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
        if (f && std::fclose(f) != 0) return 1;
        if (!ok) {
            std::fprintf(stderr, "traceblade: cannot write %s\n", o.csv.c_str());
            return 1;
        }
    }
    return 0;
}

}  // namespace app
