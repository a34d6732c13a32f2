#include "app/content_check.hpp"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/session.hpp"
#include "combat/Enemy.hpp"
#include "combat/PlayerMovementNew.hpp"
#include "content/fighter_templates.hpp"
#include "content/game_world.hpp"
#include "content/level_check.hpp"
#include "content/names.hpp"
#include "content/prototype_scene.hpp"
#include "content/themes.hpp"
#include "engine/animation.hpp"
#include "engine/animation_def.hpp"
#include "engine/data.hpp"
#include "engine/log.hpp"
#include "engine/null_audio_output.hpp"
#include "flow/MainManager.hpp"
#include "tracing/PatterDrawerNew.hpp"
#include "tracing/PatternSpawnerMainMenu.hpp"

namespace app {

namespace fs = std::filesystem;

namespace {

// The longest a level may take the expert bot; the longest shipped one takes about 70 s.
constexpr float kProofSeconds = 600;

// A throw-away data directory for the proofs' progress, in memory where the system offers
// it (a reward saves with a sync), made by the system's own call and removed after.
class ScratchDir {
public:
    ScratchDir() {
        std::error_code ec;
        fs::path root = "/dev/shm";
        if (!fs::is_directory(root, ec) || ::access(root.c_str(), W_OK) != 0)
            root = fs::temp_directory_path(ec);
        std::string pattern = (root / "traceblade-check-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

bool shown(const engine::Scene& scene, const std::string& below_canvas) {
    const engine::SceneObject* o = scene.find(content::names::canvas_path(below_canvas));
    return o && o->active_in_hierarchy();
}

std::string state_of(const engine::SceneObject* o) {
    const auto* anim = o ? o->get_component<engine::AnimationController>() : nullptr;
    return anim ? engine::quote_text(anim->current_state()) : "none";
}

// Where a run stands, as the one who made the level would look for it.
std::string where_stalled(const engine::Scene& scene) {
    using namespace content::names;
    if (shown(scene, kMainMenu)) return "the main menu (the unlock pattern was never traced)";
    const auto* flow = scene.find_component<MainManager>();
    const std::string kills = flow ? "kills " + std::to_string(flow->current_killed_enemy) +
                                         " of " + std::to_string(flow->max_enemies)
                                   : "no flow manager";
    const engine::SceneObject* hero = scene.find_with_tag("Player");
    const std::string hero_state = "hero in state " + state_of(hero);
    if (shown(scene, std::string(kBossFight) + "/" + kSwipeArea))
        return "the boss duel: " + hero_state + ", " + kills;
    // The draw area may be hidden between turns: looked for among inactive objects too.
    const engine::SceneObject* hub = scene.find(kMainCamera);
    const auto drawers = hub ? hub->get_components_in_children<PatterDrawerNew>(true)
                             : std::vector<PatterDrawerNew*>{};
    const Enemy* enemy = drawers.empty() ? nullptr : drawers.front()->enemy.get();
    if (const auto* movement = hero ? hero->get_component<PlayerMovementNew>() : nullptr;
        movement && movement->run) {
        return "running at x = " + engine::number_text(hero->transform().position().x) +
               " with no encounter ahead: " + kills;
    }
    if (!enemy) return "no encounter: " + hero_state + ", " + kills;
    return "the fight with " + enemy->object().name() + " (" +
           engine::quote_text(enemy->EnemyName) + ", hp " + std::to_string(enemy->hp) +
           "): " + hero_state + ", enemy in state " + state_of(&enemy->object()) + ", " + kills;
}

// The levels the game loads: Chapters/Chapter C/Level_L.json, 3 chapters of 10.
bool is_level_path(const std::string& rel, int& chapter, int& level) {
    for (chapter = 1; chapter <= 3; ++chapter)
        for (level = 1; level <= 10; ++level)
            if (rel == MainManager::level_path(chapter, level) + ".json") return true;
    return false;
}

// Problems of a level's build (a path naming nothing) come back as lines of the report.
struct Problems : engine::LogSink {
    std::vector<std::string> lines;
    void write(std::string_view) override {}
    void write_error(std::string_view line) override { lines.emplace_back(line); }
    bool shows_errors() const override { return true; }
};

}  // namespace

std::optional<std::string> prove_level(const fs::path& content_dir, const fs::path& data_dir,
                                       int chapter, int level, float limit_seconds) {
    Options o;
    o.content_dir = content_dir.string();
    o.data_dir = data_dir.string();
    o.level = Options::Level{chapter, level};
    std::string error;
    o.autoplay = parse_skill("expert", error);
    engine::NullAudioOutput audio;
    Session session;
    if (auto failed = session.init(o, &audio)) return "could not be played: " + *failed;
    session.set_screen(render::Frame::fit({1080, 1920}));
    const float dt = session.loop().fixed_delta();
    using namespace content::names;
    const std::string level_error = std::string(kMainMenu) + "/" + kLevelError;
    const auto frames = static_cast<std::uint64_t>(limit_seconds / dt);
    for (std::uint64_t frame = 0; frame < frames && !session.quit_requested(); ++frame) {
        session.step(dt);
        const engine::Scene& scene = session.scene();
        if (shown(scene, kWin)) return std::nullopt;
        if (shown(scene, kGameOver))
            return "the expert bot lost the level after " +
                   engine::number_text(static_cast<double>(frame + 1) * dt) + " game s";
        if (frame == 1 && shown(scene, level_error)) return "the level could not be loaded";
    }
    return "the expert bot did not finish the level in " + engine::number_text(limit_seconds) +
           " game s: stalled in " + where_stalled(session.scene());
}

std::vector<std::string> check_prototype(const fs::path& content_dir, const fs::path& data_dir,
                                         const std::string& name) {
    Options o;
    o.content_dir = content_dir.string();
    o.data_dir = data_dir.string();
    o.prototype = name;
    Problems problems;
    engine::add_log_sink(&problems);
    {
        engine::NullAudioOutput audio;
        Session session;
        if (auto failed = session.init(o, &audio)) {
            problems.lines.push_back(*failed);
        } else {
            // A second of the mode, untouched: what its components find or miss as they start.
            session.set_screen(render::Frame::fit({1080, 1920}));
            for (int frame = 0; frame < 60 && !session.quit_requested(); ++frame)
                session.step(session.loop().fixed_delta());
        }
    }
    engine::remove_log_sink(&problems);
    return problems.lines;
}

int check_content(const fs::path& dir) {
    int faults = 0;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) {
        std::printf("traceblade: %s: not a content directory\n", dir.filename().string().c_str());
        return 1;
    }
    // Files are named as the game names them, from the content directory down.
    // Named lexically: resolving the path would name what a link points at.
    auto shown_path = [&](const fs::path& file) {
        return "content/" + file.lexically_relative(dir).generic_string();
    };
    // Faults of what every level shares (a controller, the menu's patterns) would stall every
    // play-through; they are reported once instead, and the levels are not played.
    int shared_faults = 0;
    auto report = [&](const std::string& line, bool shared = false) {
        std::printf("%s\n", line.c_str());
        ++faults;
        shared_faults += shared ? 1 : 0;
    };
    std::vector<fs::path> controllers;
    std::map<std::string, fs::path> levels;  // by the relative path, in order
    std::vector<std::string> chapter_files;  // every JSON file under Chapters/
    for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
         it.increment(ec)) {
        const fs::path& p = it->path();
        const std::string rel = p.lexically_relative(dir).generic_string();
        // The game reads only regular files (never through a link), so a link is a file it
        // refuses: the check says so instead of reading what the link points at.
        if (it->is_symlink(ec)) {
            report(shown_path(p) + ": a symbolic link: the game reads only regular files",
                   rel.rfind("Chapters/", 0) != 0);
            continue;
        }
        if (p.extension() != ".json") continue;
        if (rel.rfind("controllers/", 0) == 0) controllers.push_back(p);
        if (rel.rfind("Chapters/", 0) == 0) {
            chapter_files.push_back(rel);
            int chapter = 0, level = 0;
            if (is_level_path(rel, chapter, level)) levels.emplace(rel, p);
        }
    }
    std::sort(controllers.begin(), controllers.end());
    // Files the game never loads, numbers past the track, gaps in a chapter's run.
    std::sort(chapter_files.begin(), chapter_files.end());
    for (const std::string& line : content::check_level_numbers(chapter_files))
        report(line);
    // What every start needs.
    for (const char* needed : {"controllers/hero.json", "game.json"})
        if (!fs::is_regular_file(fs::symlink_status(dir / needed, ec)) &&
            !fs::is_symlink(fs::symlink_status(dir / needed, ec)))
            report(std::string("content/") + needed + ": missing: every start of the game needs it",
                   true);
    const std::string first_level = MainManager::level_path(1, 1) + ".json";
    if (!levels.count(first_level) && !fs::is_symlink(fs::symlink_status(dir / first_level, ec)))
        report("content/" + first_level + ": missing: a fresh start opens on it");

    for (const fs::path& p : controllers) {
        std::string error;
        auto json = engine::read_json_file(p, shown_path(p), error);
        auto def = json ? engine::parse_controller_def(*json, shown_path(p), error) : nullptr;
        if (!def) {
            report(error, true);
            continue;
        }
        if (p.filename() == "hero.json")
            for (const std::string& line : content::check_hero_controller(*def, shown_path(p)))
                report(line, true);
        for (const std::string& line : content::check_attack_states(*def, shown_path(p)))
            report(line, true);
    }
    engine::Assets assets(dir);
    // The menu's unlock patterns: thirty, each traceable.
    if (fs::is_regular_file(fs::symlink_status(dir / "game.json", ec))) {
        std::string error;
        if (!tracing::load_unlock_patterns(assets, error)) report(error, true);
        // And the chapters' looks.
        error.clear();
        if (!content::load_themes(assets, error)) report(error, true);
    }
    // Levels through the same registry and loader the game uses.
    engine::ComponentRegistry components;
    engine::TemplateRegistry templates;
    content::register_level_components(components);
    // The fighters' templates, read as the game reads them, with what a level may hold.
    for (const std::string& line : content::load_fighter_templates(assets, components, templates))
        report(line, true);
    engine::TemplateLibrary library(assets, components, templates);
    // Built once in a scene of their own, so the roster's references resolve.
    engine::Scene scratch;
    scratch.set_service(&assets);
    std::vector<std::pair<std::string, fs::path>> playable;
    for (const auto& [rel, p] : levels) {
        const int before = faults;
        std::string asset = fs::path(rel).replace_extension().generic_string();
        std::string error;
        engine::Template level = library.load(asset, error);
        if (!level) {
            report(error);
            continue;
        }
        Problems problems;
        engine::add_log_sink(&problems);
        engine::SceneObject* root = engine::instantiate(scratch, level, nullptr, false);
        engine::remove_log_sink(&problems);
        for (const std::string& line : problems.lines)
            report(line);
        if (root) {
            for (const std::string& line : content::check_level(*root, shown_path(p)))
                report(line);
            scratch.destroy(*root);
            scratch.end_frame();
        }
        if (faults == before) playable.emplace_back(rel, p);
    }
    // The earlier play modes, where the content holds them: each opened as the game opens it.
    if (fs::is_directory(fs::symlink_status(dir / "prototypes", ec))) {
        ScratchDir scratch_dir;
        for (const std::string& name : content::prototype_names()) {
            if (scratch_dir.path().empty()) break;
            for (const std::string& line : check_prototype(dir, scratch_dir.path(), name))
                report("--prototype " + name + ": " + line);
        }
    }
    // Each level that passes the rules is played to its win: what the rules cannot foresee
    // (a clip that never lets a turn end, a kill that counts nothing) shows as a stall.
    if (shared_faults == 0 && !playable.empty()) {
        ScratchDir scratch_dir;
        if (scratch_dir.path().empty()) {
            report("content check: no scratch folder for the play-through");
            return faults;
        }
        for (const auto& [rel, p] : playable) {
            int chapter = 0, level = 0;
            is_level_path(rel, chapter, level);
            if (auto why = prove_level(dir, scratch_dir.path(), chapter, level, kProofSeconds))
                report(shown_path(p) + ": " + *why);
        }
    }
    return faults;
}

}  // namespace app
