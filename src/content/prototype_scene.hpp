#pragma once
// The earlier play modes: each is a whole scene kept as a data file,
// content/prototypes/NAME.json, with the stored templates its components copy kept in
// content/prototypes/templates/. Nothing of the live game is built beside them but the
// sound-cue manager.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data.hpp"

namespace content {

// The modes there are, in the order the help lists them.
const std::vector<std::string>& prototype_names();
bool is_prototype(std::string_view name);
// "pads, teleport, crowd": for a message naming the valid ones.
std::string prototype_list();

// Loads the stored templates into `templates` (each by its file's name) and the scene file,
// and installs it as scene 0, built now. Returns one error line when a file is broken; then
// nothing is installed.
std::optional<std::string> install_prototype_scene(engine::Scene& scene,
                                                   const engine::Assets& assets,
                                                   const engine::ComponentRegistry& components,
                                                   engine::TemplateRegistry& templates,
                                                   const std::string& name);

}  // namespace content
