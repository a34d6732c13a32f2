/*
 * Checks a play mode's name against a fixed list, then turns its data files into scene 0. Stored
 * templates are loaded and registered first, the mode's own scene file after them, and the scene's
 * builder is set only once both have loaded. The first failure ends the work and comes back as
 * text, while an empty optional means success.
 */
#include "content/prototype_scene.hpp"

#include <algorithm>
#include <filesystem>

#include "content/panels.hpp"

namespace content {

const std::vector<std::string>& prototype_names() {
    static const std::vector<std::string> names = {"pads", "teleport", "crowd"};
    return names;
}

bool is_prototype(std::string_view name) {
    const auto& names = prototype_names();
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::string prototype_list() {
    std::string list;
    // The separator depends on the list so far: "pads" gets none, then ", teleport" follows it.
    for (const std::string& n : prototype_names())
        list += (list.empty() ? "" : ", ") + n;
    return list;
}

namespace {

constexpr std::string_view kTemplateFolder = "prototypes/templates";

// The stored templates' asset paths, in name order so every run registers them alike.
std::vector<std::string> stored_template_paths(const engine::Assets& assets) {
    namespace fs = std::filesystem;
    std::vector<std::string> paths;
    std::error_code ec;
    const fs::path dir = assets.content_dir() / kTemplateFolder;
    // A folder that is missing or can't be opened gives no paths rather than an error, and a
    // failed step ends the walk with the paths found so far.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() != ".json" || !it->is_regular_file(ec)) continue;
        paths.push_back(std::string(kTemplateFolder) + "/" + p.stem().string());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

}  // namespace

std::optional<std::string> install_prototype_scene(engine::Scene& scene,
                                                   const engine::Assets& assets,
                                                   const engine::ComponentRegistry& components,
                                                   engine::TemplateRegistry& templates,
                                                   const std::string& name) {
    if (!is_prototype(name))
        return "no play mode named " + engine::quote_text(name) + " (there are " +
               prototype_list() + ")";
    engine::TemplateLibrary library(assets, components, templates);
    std::string error;
    for (const std::string& path : stored_template_paths(assets)) {
        engine::Template t = library.load(path, error);
        if (!t) return error;
        // Drops the folder and its slash, 21 characters, so "prototypes/templates/coin" registers
        // as "coin".
        const std::string stored = path.substr(kTemplateFolder.size() + 1);
        if (templates.has(stored))
            return assets.display_path(path, ".json") + ": a template named " +
                   engine::quote_text(stored) + " exists already";
        // The builder keeps its own copy of the template, since the loop's variable is gone when
        // it runs.
        templates.add(stored, [t](engine::SceneObject& root) { t.build_into(root); });
    }
    engine::Template root = library.load("prototypes/" + name, error);
    if (!root) return error;
    scene.set_scene_builder(0, [root](engine::Scene& s) {
        // Spans both calls below, because outside a build scope a component's creation runs at
        // once.
        engine::Scene::BuildScope build(s);
        engine::instantiate(s, root);
        build_sound_cues(s);
    });
    scene.build_scene(0);
    return std::nullopt;
}

}  // namespace content
