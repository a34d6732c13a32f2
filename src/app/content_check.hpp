#pragma once
// The content check (--check-content): every data file read as the game reads it, the static
// rules of levels and controllers, and a proof that each level can be finished, played
// headless by the expert bot.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace app {

// Checks every data file of the content directory; prints one line per fault.
// Returns the number of faults.
int check_content(const std::filesystem::path& content_dir);

// Plays chapter:level of the content headless with the expert bot, keeping its progress in
// data_dir, for at most limit_seconds of game time. Nothing when it reached the win screen;
// otherwise what happened instead (a loss, or where the game stalled).
std::optional<std::string> prove_level(const std::filesystem::path& content_dir,
                                       const std::filesystem::path& data_dir, int chapter,
                                       int level, float limit_seconds);

// Opens the earlier play mode `name` of the content as the game does and runs it for a
// second; the problems it reported, each one line (none when it is sound).
std::vector<std::string> check_prototype(const std::filesystem::path& content_dir,
                                         const std::filesystem::path& data_dir,
                                         const std::string& name);

}  // namespace app
