#pragma once
// Animation controllers by name, read from content/controllers/NAME.json through the scene's
// assets. Each file is read once per content directory; its definition is shared by every
// controller that uses it.

#include <memory>
#include <string_view>

#include "engine/animation.hpp"
#include "engine/scene.hpp"

namespace content {

// Null, with one error line logged, when the file is missing or broken.
std::shared_ptr<const engine::ControllerDef> controller_def(engine::Scene& scene,
                                                            std::string_view name);

// Adds an animation controller running the named definition.
engine::AnimationController& add_controller(engine::SceneObject& object, std::string_view name);

}  // namespace content
