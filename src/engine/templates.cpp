#include "engine/templates.hpp"

#include <algorithm>
#include <string>

#include "engine/log.hpp"

namespace engine {

namespace {

// Copies made while a copy wakes up (a component copying a template in its creation). Data
// can nest them without end (a level holding the manager that loads levels): past this depth
// a copy is refused, whatever the data says. The game nests one or two.
constexpr int kMaxCopyDepth = 8;
int g_copy_depth = 0;  // the scene runs on one thread

}  // namespace

SceneObject* instantiate(Scene& scene, const Template& t, Transform* parent, bool world_stays) {
    if (!t) return nullptr;
    if (g_copy_depth >= kMaxCopyDepth) {
        log_error("template " + t.name() + ": copies nested " + std::to_string(kMaxCopyDepth) +
                  " deep (a copy that copies itself?): not copied");
        return nullptr;
    }
    struct Depth {
        Depth() { ++g_copy_depth; }
        ~Depth() { --g_copy_depth; }
    } depth;
    SceneObject* root = nullptr;
    {
        Scene::BuildScope build(scene);
        root = &scene.create_object(t.name());
        t.build_into(*root);
        if (parent) root->transform().set_parent(parent, world_stays);
    }
    return root;
}

void TemplateRegistry::fill() const {
    if (!source_) return;
    // Cleared first: the source itself asks the registry what it holds and adds to it.
    auto load = std::move(source_);
    source_ = nullptr;
    // Only a registry that owns a source is ever filled, and it is never const itself.
    load(const_cast<TemplateRegistry&>(*this));
}

void TemplateRegistry::add(std::string name, Recipe recipe) {
    fill();
    Template t(name, std::move(recipe));
    templates_[std::move(name)] = std::move(t);
}

bool TemplateRegistry::has(std::string_view name) const {
    fill();
    return templates_.count(std::string(name)) > 0;
}

Template TemplateRegistry::get(std::string_view name) const {
    fill();
    auto it = templates_.find(std::string(name));
    return it == templates_.end() ? Template{} : it->second;
}

std::vector<std::string> TemplateRegistry::names() const {
    fill();
    std::vector<std::string> out;
    for (const auto& [k, v] : templates_)
        out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace engine
