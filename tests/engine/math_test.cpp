#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/math.hpp"
#include "engine/random.hpp"

using namespace engine;

namespace {

// A float's bits; every NaN reads alike (which NaN an operation passes on is the
// processor's choice, and the compiler may swap the operands of a product).
std::uint32_t bits(float f) {
    if (std::isnan(f)) return 0x7fc00000u;
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Euler angles as three turns about the frame's axes, each made the general way.
Quat euler_by_axis_angles(Vec3 d) {
    const Quat qx = Quat::axis_angle({1, 0, 0}, d.x);
    const Quat qy = Quat::axis_angle({0, 1, 0}, d.y);
    const Quat qz = Quat::axis_angle({0, 0, 1}, d.z);
    return (qy * qx * qz).normalized();
}

}  // namespace

// Placements are compared bit for bit elsewhere (a rotation written again unchanged must stay
// unchanged), so euler() must equal the general turns exactly, signed zeros included.
TEST(MathTest, EulerEqualsItsAxisTurnsBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float edge_values[] = {0.0f,    -0.0f, 90.0f, -90.0f, 180.0f, 360.0f, 720.5f, 1e-30f,
                                 -1e-30f, 1e30f, nan,   inf,    -inf,   45.0f,  57.3f,  -0.001f};
    std::vector<Vec3> angles;
    for (float x : edge_values)
        for (float y : edge_values)
            for (float z : edge_values)
                angles.push_back({x, y, z});
    Random r(2024);
    for (int i = 0; i < 20000; ++i) {
        // Turns about one axis alone (the usual case) and about all three.
        const float a = r.range(-720.0f, 720.0f), b = r.range(-720.0f, 720.0f),
                    c = r.range(-720.0f, 720.0f);
        angles.push_back({0, 0, a});
        angles.push_back({a, 0, 0});
        angles.push_back({0, a, 0});
        angles.push_back({a, b, c});
    }
    for (const Vec3& d : angles) {
        const Quat got = Quat::euler(d), want = euler_by_axis_angles(d);
        ASSERT_EQ(bits(got.x), bits(want.x)) << d.x << " " << d.y << " " << d.z;
        ASSERT_EQ(bits(got.y), bits(want.y)) << d.x << " " << d.y << " " << d.z;
        ASSERT_EQ(bits(got.z), bits(want.z)) << d.x << " " << d.y << " " << d.z;
        ASSERT_EQ(bits(got.w), bits(want.w)) << d.x << " " << d.y << " " << d.z;
    }
}
