#pragma once
// The main menu's one-grid prompt: picks the stored level's unlock pattern, hands it to the
// grid's preview and to the menu's draw area, and plays the grid's done and error looks.

#include <optional>
#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/data.hpp"
#include "engine/scene.hpp"
#include "engine/sequence.hpp"

class DrawPattern;
class PatternDrawerMainMenu;

namespace tracing {

// Three chapters of ten levels, one unlock pattern each.
inline constexpr std::size_t kUnlockPatternCount = 30;

// The unlock patterns of content/game.json ("unlock_patterns"): exactly one per level, each a
// traceable code of two dots or more. On a fault returns nullopt with one line naming the file,
// the entry and what is wrong.
std::optional<std::vector<std::string>> load_unlock_patterns(const engine::Assets& assets,
                                                             std::string& error);
// The same from a document already read; `shown` names it in the report.
std::optional<std::vector<std::string>> parse_unlock_patterns(const engine::Json& game,
                                                              const std::string& shown,
                                                              std::string& error);

// The entry of a stored chapter and level (both 1-based): the shown level number minus one.
// nullopt when the pair names no level of the game.
std::optional<std::size_t> unlock_pattern_index(int chapter, int level);

}  // namespace tracing

class PatternSpawnerMainMenu : public engine::Component {
public:
    engine::Ref<engine::SceneObject> ui_Pattern1_grid;
    engine::Ref<engine::AnimationController> background;
    // One per level, by shown level number - 1. Left empty, they are read from the content.
    std::vector<std::string> UnlockPatterns;

    PatternSpawnerMainMenu();

    void start() override;

    void Spawn_Pattern_1(const std::string& pattern1);
    void Grid_1_Done();
    void Grid_1_Error();

    // The start-up, once: the draw area asks for it before its own, so its first hint sees
    // the pattern whichever starts first.
    void ensure_started();

private:
    engine::Sequence Show1();
    DrawPattern* grid_pattern() const;
    engine::AnimationController* grid_controller() const;

    engine::Ref<PatternDrawerMainMenu> p;
    bool started_ = false;
};
