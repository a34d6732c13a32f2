#include "engine/templates.hpp"

#include <algorithm>

namespace engine {

SceneObject* instantiate(Scene& scene, const Template& t, Transform* parent, bool world_stays) {
    if (!t) return nullptr;
    Scene::BuildScope build(scene);
    SceneObject& root = scene.create_object(t.name());
    t.build_into(root);
    if (parent) root.transform().set_parent(parent, world_stays);
    return &root;
}

void TemplateRegistry::add(std::string name, Recipe recipe) {
    Template t(name, std::move(recipe));
    templates_[std::move(name)] = std::move(t);
}

bool TemplateRegistry::has(std::string_view name) const {
    return templates_.count(std::string(name)) > 0;
}

Template TemplateRegistry::get(std::string_view name) const {
    auto it = templates_.find(std::string(name));
    return it == templates_.end() ? Template{} : it->second;
}

std::vector<std::string> TemplateRegistry::names() const {
    std::vector<std::string> out;
    for (const auto& [k, v] : templates_)
        out.push_back(k);
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace engine
