#pragma once
// Templates: named recipes that build a fresh object tree, copied into the scene on demand.
// Recipes come from code (TemplateRegistry) or from JSON files (see data.hpp).

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/scene.hpp"

namespace engine {

// Builds the content of `root` (its components, children, placement). The root already
// exists, named after the template; the recipe may rename it.
using Recipe = std::function<void(SceneObject& root)>;

// A copyable handle on a recipe: what a component keeps in a "template" field.
class Template {
public:
    Template() = default;
    Template(std::string name, Recipe recipe)
        : name_(std::move(name)), recipe_(std::make_shared<Recipe>(std::move(recipe))) {}
    const std::string& name() const { return name_; }
    explicit operator bool() const { return recipe_ != nullptr; }
    // Builds the tree onto an existing object (used when a template is nested in another).
    void build_into(SceneObject& root) const {
        if (recipe_) (*recipe_)(root);
    }

private:
    std::string name_;
    std::shared_ptr<const Recipe> recipe_;
};

// Copies a template under `parent`. With world_stays the template's own placement is taken as
// a world placement and kept; otherwise it is taken as local to the parent. The copy wakes up
// (on_create, on_enable) only once its whole tree is built. Returns nullptr for an empty
// template.
SceneObject* instantiate(Scene& scene, const Template& t, Transform* parent = nullptr,
                         bool world_stays = false);

// The code recipes, by name.
class TemplateRegistry {
public:
    // Recipes kept elsewhere (files) that most runs never use: `load` adds them the first time
    // the registry is used after this, so a run that names none never pays for them. It runs
    // once; what it asks of the registry meanwhile sees only what is there so far.
    void set_source(std::function<void(TemplateRegistry&)> load) { source_ = std::move(load); }
    void add(std::string name, Recipe recipe);
    bool has(std::string_view name) const;
    // An empty Template when the name is unknown.
    Template get(std::string_view name) const;
    std::vector<std::string> names() const;

private:
    void fill() const;
    std::unordered_map<std::string, Template> templates_;
    mutable std::function<void(TemplateRegistry&)> source_;
};

}  // namespace engine
