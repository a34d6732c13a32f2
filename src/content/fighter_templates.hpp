#pragma once
// The fighters' templates: every content/templates/NAME.json is a data template registered
// under NAME, so a level's enemy names its template and only what it changes.

#include <string>
#include <vector>

#include "engine/data.hpp"
#include "engine/templates.hpp"

namespace content {

// Loads every template file into `templates`. A template may build on another ("template":
// OTHER at its root or in a child), in any file order. Returns one line per file that could
// not be loaded; the others are registered all the same.
std::vector<std::string> load_fighter_templates(const engine::Assets& assets,
                                                const engine::ComponentRegistry& components,
                                                engine::TemplateRegistry& templates);

}  // namespace content
