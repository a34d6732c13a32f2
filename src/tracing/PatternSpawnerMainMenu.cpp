/*
 * Finds the unlock code of the level the menu opens and gives it both to the grid that draws it
 * and to the draw area that judges it. The codes come from the game file unless UnlockPatterns was
 * filled beforehand. ensure_started does this work once, called by start or by the draw area's own
 * start, whichever runs first. If a step fails, the error is logged and no pattern is spawned.
 * Grid_1_Done and Grid_1_Error later show the verdict on the same grid.
 */
#include "tracing/PatternSpawnerMainMenu.hpp"

#include "core/pattern_code.hpp"
#include "engine/log.hpp"
#include "flow/MainManager.hpp"
#include "tracing/DrawPattern.hpp"
#include "tracing/PatternDrawerMainMenu.hpp"

namespace tracing {

namespace {
constexpr const char* kGameFile = "game";
constexpr const char* kUnlockKey = "unlock_patterns";
}  // namespace

std::optional<std::vector<std::string>> load_unlock_patterns(const engine::Assets& assets,
                                                             std::string& error) {
    auto j = assets.load_json(kGameFile, error);
    if (!j) return std::nullopt;
    return parse_unlock_patterns(*j, assets.display_path(kGameFile, ".json"), error);
}

// All or nothing: the first bad entry rejects the whole list, with its place and value in the
// error. The shown path is used only in those messages.
std::optional<std::vector<std::string>> parse_unlock_patterns(const engine::Json& game,
                                                              const std::string& shown,
                                                              std::string& error) {
    const engine::Json* j = &game;
    const std::string where = shown + ": " + kUnlockKey;
    if (!j->is_object() || !j->contains(kUnlockKey)) {
        error = shown + ": expected an object with a list \"" + kUnlockKey + "\"";
        return std::nullopt;
    }
    const engine::Json& list = (*j)[kUnlockKey];
    // The exact length matters because unlock_pattern_index finds a level's code by position
    // alone; one code too few would shift the later levels.
    if (!list.is_array() || list.size() != kUnlockPatternCount) {
        error = where + " = " + engine::quote_json(list) + ": expected a list of " +
                std::to_string(kUnlockPatternCount) + " codes, one per level";
        return std::nullopt;
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // Places are counted from zero, so the fifth code is reported as unlock_patterns[4].
        const std::string at = where + "[" + std::to_string(i) + "]";
        if (!list[i].is_string()) {
            error = at + " = " + engine::quote_json(list[i]) + ": expected a pattern code";
            return std::nullopt;
        }
        const std::string code = list[i].get<std::string>();
        if (auto bad = core::check_code(at, code)) {
            error = *bad;
            return std::nullopt;
        }
        out.push_back(code);
    }
    return out;
}

std::optional<std::size_t> unlock_pattern_index(int chapter, int level) {
    if (chapter < 1 || chapter > 3 || level < 1 || level > 10) return std::nullopt;
    // Ten levels to a chapter, counted from zero: chapter 1 level 1 gives 1 + 10 - 11 = 0, and
    // chapter 3 level 10 gives 10 + 30 - 11 = 29. The range check comes first, as a negative
    // result would turn into a huge index in the cast.
    return static_cast<std::size_t>(level + 10 * chapter - 11);
}

}  // namespace tracing

PatternSpawnerMainMenu::PatternSpawnerMainMenu() {
    register_operation("Grid_1_Done", [this] { Grid_1_Done(); });
    register_operation("Grid_1_Error", [this] { Grid_1_Error(); });
}

void PatternSpawnerMainMenu::start() {
    ensure_started();
}

void PatternSpawnerMainMenu::ensure_started() {
    if (started_) return;
    // Set before the work, so a failed load is not tried again and the second caller does not
    // spawn the pattern twice.
    started_ = true;
    p = object().get_component<PatternDrawerMainMenu>();
    if (UnlockPatterns.empty()) {
        std::string error;
        const auto* assets = scene().service<engine::Assets>();
        // Without an asset service error stays empty, which is how the message below knows to
        // blame the scene's content.
        auto loaded = assets ? tracing::load_unlock_patterns(*assets, error) : std::nullopt;
        if (!loaded) {
            engine::log_error("unlock patterns not loaded: " +
                              (error.empty() ? std::string("no content in this scene") : error));
            return;
        }
        UnlockPatterns = std::move(*loaded);
    }
    // The level this menu opens: the stored one, or a replay.
    const MainManager::LevelId at = MainManager::played(scene());
    const int level = at.level;
    const int chapter = at.chapter;
    const auto index = tracing::unlock_pattern_index(chapter, level);
    // The second test covers a list filled beforehand, which has not passed the length check of
    // the parser.
    if (!index || *index >= UnlockPatterns.size()) {
        engine::log_error("no unlock pattern for chapter " + std::to_string(chapter) + ", level " +
                          std::to_string(level));
        return;
    }
    Spawn_Pattern_1(UnlockPatterns[*index]);
}

void PatternSpawnerMainMenu::Spawn_Pattern_1(const std::string& pattern1) {
    if (auto bad = core::check_code("unlock pattern", pattern1)) {
        // An untraceable pattern would leave the menu with no way into the level.
        engine::log_error(*bad);
        return;
    }
    if (DrawPattern* grid = grid_pattern()) grid->pattern = pattern1;
    // Must be the same code as the grid's, or the player would be judged against a line other than
    // the one drawn.
    if (p) p->currentpattern = pattern1;
    start_sequence(Show1());
}

engine::Sequence PatternSpawnerMainMenu::Show1() {
    co_await engine::wait(0.2f);
    if (engine::AnimationController* anim = grid_controller()) anim->set_trigger("show_normal");
}

void PatternSpawnerMainMenu::Grid_1_Done() {
    if (DrawPattern* grid = grid_pattern()) {
        // The line goes, its object stays for the next drawing.
        if (grid->currentTrail) scene().destroy(*grid->currentTrail);
        // Cleared along with the destroyed line, so the grid keeps no reference to it.
        grid->currentTrail.reset();
        if (grid->DonePanel) grid->DonePanel->set_active(true);
        grid->Green_Me();
    }
    if (engine::AnimationController* anim = grid_controller()) {
        // An idle trigger still pending is dropped first, so that it cannot compete with the
        // correct one.
        anim->reset_trigger("idle");
        anim->set_trigger("correct");
    }
}

void PatternSpawnerMainMenu::Grid_1_Error() {
    if (engine::AnimationController* anim = grid_controller()) anim->set_trigger("error");
}

DrawPattern* PatternSpawnerMainMenu::grid_pattern() const {
    // Null without a grid or without a DrawPattern under it, so callers test the result.
    return ui_Pattern1_grid ? ui_Pattern1_grid->get_component_in_children<DrawPattern>() : nullptr;
}

engine::AnimationController* PatternSpawnerMainMenu::grid_controller() const {
    return ui_Pattern1_grid
               ? ui_Pattern1_grid->get_component_in_children<engine::AnimationController>()
               : nullptr;
}
