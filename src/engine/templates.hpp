#pragma once
// Templates: named recipes that build a fresh object tree, copied into the scene on demand.
// Recipes come from code (TemplateRegistry) or from JSON files (see data.hpp).

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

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
    // Recipes kept elsewhere (files) that most runs use few of: `find` is asked for each name
    // the registry does not hold, once per name, and adds the recipe when it has one. What
    // `find` asks of the registry meanwhile goes to it too, so recipes built on others load
    // those first; a name being found reads as unknown meanwhile (a loop ends there).
    using Finder = std::function<void(TemplateRegistry&, const std::string& name)>;
    void set_finder(Finder find) { finder_ = std::move(find); }
    void add(std::string name, Recipe recipe);
    bool has(std::string_view name) const;
    // An empty Template when the name is unknown.
    Template get(std::string_view name) const;
    // The recipes held so far (a finder's only once asked for).
    std::vector<std::string> names() const;

private:
    const Template* find(std::string_view name) const;
    std::unordered_map<std::string, Template> templates_;
    Finder finder_;
    mutable std::unordered_set<std::string> asked_;
};

}  // namespace engine
