#pragma once
// Read-outs of the scene for tools and tests.

#include <cstdint>
#include <string>

#include "engine/scene.hpp"

namespace app {

// One JSON line per interface rectangle, in hierarchy order:
// {"path":"Main Camera/Canvas/InGame/DrawArea/Dot_1","active":true,"rect":[x,y,w,h]}
// rect in canvas pixels, origin top-left, y down.
std::string dump_ui(const engine::Scene& scene);

// A digest of what a player could see or hear change: object names and active flags,
// positions, interface colours and texts. Two runs with the same input give the same digest.
std::uint64_t scene_digest(const engine::Scene& scene);

}  // namespace app
