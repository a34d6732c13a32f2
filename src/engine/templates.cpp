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

const Template* TemplateRegistry::find(std::string_view name) const {
    auto it = templates_.find(std::string(name));
    if (it != templates_.end()) return &it->second;
    if (!finder_ || !asked_.emplace(name).second) return nullptr;
    // Only a registry with a finder is ever added to here, and it is never const itself.
    finder_(const_cast<TemplateRegistry&>(*this), std::string(name));
    it = templates_.find(std::string(name));
    return it == templates_.end() ? nullptr : &it->second;
}

void TemplateRegistry::add(std::string name, Recipe recipe) {
    Template t(name, std::move(recipe));
    templates_[std::move(name)] = std::move(t);
}

bool TemplateRegistry::has(std::string_view name) const {
    return find(name) != nullptr;
}

Template TemplateRegistry::get(std::string_view name) const {
    const Template* t = find(name);
    return t ? *t : Template{};
}

std::vector<std::string> TemplateRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : templates_)
        out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace engine
