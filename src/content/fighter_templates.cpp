/*
 * Turns the JSON files of one content folder into builders in a template registry, each under its
 * file's stem. The bulk load reads all the files first, then parses them in rounds, because a file
 * can only be parsed once what it builds on can be found in the registry. The single load makes
 * one attempt at one name and leaves any base to the registry. Both hand failures back as text and
 * register nothing for a file that failed.
 */
#include "content/fighter_templates.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>

namespace content {

namespace {
constexpr const char* kFolder = "templates";
// More files than any game needs is a fault of the folder, not a reason to read on.
constexpr std::size_t kMaxFiles = 256;
}  // namespace

std::vector<std::string> load_fighter_templates(const engine::Assets& assets,
                                                const engine::ComponentRegistry& components,
                                                engine::TemplateRegistry& templates) {
    namespace fs = std::filesystem;
    std::vector<std::string> problems;
    std::error_code ec;
    const fs::path dir = assets.content_dir() / kFolder;
    if (!fs::is_directory(dir, ec)) return problems;  // none: nothing to add
    std::vector<std::string> names;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::end(it); it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() != ".json") continue;
        // Tested before the push, so 256 names are kept and the 257th .json file ends the scan;
        // the 256 still load.
        if (names.size() == kMaxFiles) {
            problems.push_back(assets.display_path(kFolder, "/") + ": more than " +
                               std::to_string(kMaxFiles) + " template files");
            break;
        }
        names.push_back(p.stem().string());
    }
    // Directory order is unspecified; sorting keeps the order of attempts and of reports the same
    // on every run.
    std::sort(names.begin(), names.end());
    // Each file is read once; a template built on another waits until that one is
    // registered, and what is left when a round registers nothing more is reported with its
    // own error.
    std::vector<std::string> errors(names.size());
    std::vector<std::optional<engine::Json>> files(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string asset = std::string(kFolder) + "/" + names[i];
        files[i] = assets.load_json(asset, errors[i]);
        if (files[i] && templates.has(names[i])) {
            errors[i] = assets.display_path(asset, ".json") + ": a template named " +
                        engine::quote_text(names[i]) + " exists already";
            // An empty slot is skipped by the rounds below, so this error survives to the report.
            files[i].reset();
        }
    }
    // If a needs b and b needs c, with nothing else supplying them, round one registers c, round
    // two b, round three a, and the fourth finds no work and ends the loop.
    for (bool progress = true; progress;) {
        progress = false;
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (!files[i]) continue;
            const std::string shown =
                assets.display_path(std::string(kFolder) + "/" + names[i], ".json");
            // Drops the previous round's message, so a template that succeeds late reports
            // nothing.
            errors[i].clear();
            engine::Template t = engine::parse_template(*files[i], shown, names[i], components,
                                                        templates, errors[i]);
            if (!t) continue;
            templates.add(names[i], [t](engine::SceneObject& root) { t.build_into(root); });
            files[i].reset();
            progress = true;
        }
    }
    for (const std::string& e : errors)
        if (!e.empty()) problems.push_back(e);
    return problems;
}

bool load_fighter_template(const engine::Assets& assets,
                           const engine::ComponentRegistry& components,
                           engine::TemplateRegistry& templates, const std::string& name,
                           std::string& error) {
    error.clear();
    // Only a file of the folder itself, as the whole folder's loading reads.
    if (name.empty() || name.find('/') != std::string::npos) return false;
    const std::string asset = std::string(kFolder) + "/" + name;
    std::string refused;
    const auto file = assets.resolve(asset, ".json", refused);
    std::error_code ec;
    // symlink_status does not follow links, so a dangling link counts as present and goes on to
    // load_json instead of passing for a missing file.
    if (!file || !std::filesystem::exists(std::filesystem::symlink_status(*file, ec))) return false;
    auto json = assets.load_json(asset, error);
    if (!json) return false;
    const std::string shown = assets.display_path(asset, ".json");
    engine::Template t = engine::parse_template(*json, shown, name, components, templates, error);
    if (!t) return false;
    templates.add(name, [t](engine::SceneObject& root) { t.build_into(root); });
    return true;
}

}  // namespace content
