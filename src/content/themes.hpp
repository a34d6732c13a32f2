#pragma once
// The chapters' looks, from content/game.json ("themes"): one entry per chapter, in order.

#include <optional>
#include <string>
#include <vector>

#include "engine/data.hpp"
#include "flow/ThemeManager.hpp"

namespace content {

struct ChapterTheme {
    std::string name;
    ThemeManager::Color32 camera{};  // the plain sky
    ThemeManager::Color32 fog{};
    ThemeManager::Gradient backdrop;  // the interface backdrops, top to bottom
    std::string icon;                 // the chapter's emblem, a shape the renderer draws
    ThemeManager::Materials ground;   // the platforms: body, then top face
    // The gradient sky, top and bottom; the first chapter's is the one shown.
    std::optional<std::pair<ThemeManager::Color32, ThemeManager::Color32>> sky;
};

// Three chapters at least; entries past the third are never used. On a fault returns nullopt
// with one line naming the file, the entry and what is wrong.
std::optional<std::vector<ChapterTheme>> load_themes(const engine::Assets& assets,
                                                     std::string& error);
std::optional<std::vector<ChapterTheme>> parse_themes(const engine::Json& game,
                                                      const std::string& shown, std::string& error);

// Fills the theme lists of the manager from the loaded themes.
void give_themes(ThemeManager& manager, const std::vector<ChapterTheme>& themes);

}  // namespace content
