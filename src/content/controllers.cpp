#include "content/controllers.hpp"

#include <filesystem>
#include <map>
#include <string>

#include "engine/data.hpp"
#include "engine/log.hpp"

namespace content {

std::shared_ptr<const engine::ControllerDef> controller_def(engine::Scene& scene,
                                                            std::string_view name) {
    // Broken files are remembered too, so each is reported once.
    using ByName = std::map<std::string, std::shared_ptr<const engine::ControllerDef>, std::less<>>;
    using Dir = std::filesystem::path::string_type;
    static std::map<Dir, ByName, std::less<>> cache;  // by content directory
    const auto* assets = scene.service<engine::Assets>();
    if (!assets) {
        engine::log_error("controller " + std::string(name) + ": no content directory");
        return nullptr;
    }
    // Known by directory and name first: resolving the path asks the file system each time,
    // and every scene build adds a controller to dozens of objects (found without a copy).
    const Dir& dir = assets->content_dir().native();
    auto known = cache.find(dir);
    if (known == cache.end()) known = cache.emplace(dir, ByName{}).first;
    if (auto it = known->second.find(name); it != known->second.end()) return it->second;
    std::string error;
    auto file = assets->resolve("controllers/" + std::string(name), ".json", error);
    if (!file) {
        engine::log_error(error);
        return nullptr;
    }
    const std::string shown = assets->display_path("controllers/" + std::string(name), ".json");
    std::shared_ptr<const engine::ControllerDef> def;
    if (auto json = engine::read_json_file(*file, shown, error))
        def = engine::parse_controller_def(*json, shown, error);
    if (!def) engine::log_error(error);
    known->second.emplace(std::string(name), def);
    return def;
}

engine::AnimationController& add_controller(engine::SceneObject& object, std::string_view name) {
    return object.add_component<engine::AnimationController>(controller_def(object.scene(), name));
}

}  // namespace content
