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

// Loads the one file templates/NAME.json into `templates`, what it builds on through the
// registry (see TemplateRegistry::set_finder). False with `error` empty when there is no such
// file (NAME is then simply not a template), with the file's error line when it is broken.
bool load_fighter_template(const engine::Assets& assets,
                           const engine::ComponentRegistry& components,
                           engine::TemplateRegistry& templates, const std::string& name,
                           std::string& error);

}  // namespace content
