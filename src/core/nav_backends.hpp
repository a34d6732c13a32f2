#pragma once
// The two kinds of navigation mesh behind core::NavMesh; only navigation.cpp picks one.

#include "core/navigation.hpp"

namespace core::detail {

std::unique_ptr<NavMesh> build_grid_mesh(const NavBuildInput& input, std::string& error);
// Null with `error` set in a build without Recast and Detour.
std::unique_ptr<NavMesh> build_detour_mesh(const NavBuildInput& input, std::string& error);

// The eight corners of a box, in the order bit 0 = +x, bit 1 = +y, bit 2 = +z.
void box_corners(const NavBox& box, Vec3 out[8]);

}  // namespace core::detail
