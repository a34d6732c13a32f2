#pragma once
// The grid mesh behind core::NavMesh, built by navigation.cpp.

#include "core/navigation.hpp"

namespace core::detail {

std::unique_ptr<NavMesh> build_grid_mesh(const NavBuildInput& input, std::string& error);

// The eight corners of a box, in the order bit 0 = +x, bit 1 = +y, bit 2 = +z.
void box_corners(const NavBox& box, Vec3 out[8]);

}  // namespace core::detail
