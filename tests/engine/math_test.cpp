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

// The matrix product as it was first written: row by column, each sum from zero.
Mat4 product_row_by_column(const Mat4& a, const Mat4& b) {
    Mat4 out;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[k * 4 + row] * b.m[col * 4 + k];
            out.m[col * 4 + row] = s;
        }
    return out;
}

}  // namespace

// Transforms keep and compare matrices bit for bit: the product must equal the plain row by
// column sums exactly, signed zeros, infinities and tiny values included.
TEST(MathTest, MatrixProductEqualsRowByColumnSumsBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float edge_values[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-40f, -1e-38f, 3e38f, nan, inf, -inf};
    Random r(77);
    auto pick = [&](int i) {
        // Mostly ordinary values, an edge value now and then, and placements' zeros and ones.
        const int k = r.range(0, 8);
        if (k == 0) return edge_values[r.range(0, 10)];
        if (k == 1) return (i % 4 == 3) ? (i == 15 ? 1.0f : 0.0f) : -0.0f;
        return r.range(-1000.0f, 1000.0f) / static_cast<float>(r.range(1, 1000));
    };
    for (int n = 0; n < 20000; ++n) {
        Mat4 a, b;
        for (int i = 0; i < 16; ++i) {
            a.m[i] = pick(i);
            b.m[i] = pick(i);
        }
        const Mat4 got = a * b, want = product_row_by_column(a, b);
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(bits(got.m[i]), bits(want.m[i])) << "sample " << n << " element " << i;
    }
    // Placements as trs() builds them, with the negative zeros a turn leaves.
    for (int n = 0; n < 5000; ++n) {
        const Mat4 a = Mat4::trs({r.range(-50.0f, 50.0f), -0.0f, r.range(-5.0f, 5.0f)},
                                 Quat::euler({0, 0, r.range(-180.0f, 180.0f)}), {1, 1, 1});
        const Mat4 b = Mat4::trs({0, r.range(-9.0f, 9.0f), 0},
                                 Quat::euler({r.range(-90.0f, 90.0f), 0, 0}), {2, -0.5f, 1});
        const Mat4 got = a * b, want = product_row_by_column(a, b);
        for (int i = 0; i < 16; ++i)
            ASSERT_EQ(bits(got.m[i]), bits(want.m[i])) << "placement " << n << " element " << i;
    }
}

// Placements are compared bit for bit elsewhere (a rotation written again unchanged must stay
// unchanged), so euler() must equal the general turns exactly, signed zeros included.
TEST(MathTest, EulerEqualsItsAxisTurnsBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Tiny angles whose half turn rounds to a signed zero, denormals, angles at the float's
    // end and ones that land near a quarter turn (a cosine close to zero) included.
    const float edge_values[] = {0.0f,    -0.0f,  90.0f,    -90.0f,  180.0f,    360.0f,
                                 720.5f,  1e-30f, -1e-30f,  1e30f,   nan,       inf,
                                 -inf,    45.0f,  57.3f,    -0.001f, 1e-45f,    -1e-45f,
                                 -2e-39f, 3e38f,  -3.4e38f, -540.0f, 179.99998f};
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
        // A roll of any size, beside pitches and yaws of either zero.
        const float big = a * std::pow(10.0f, static_cast<float>(r.range(-40, 38)) / 4.0f);
        angles.push_back({0, 0, big});
        angles.push_back({-0.0f, 0, big});
        angles.push_back({0, -0.0f, a});
    }
    for (const Vec3& d : angles) {
        const Quat got = Quat::euler(d), want = euler_by_axis_angles(d);
        ASSERT_EQ(bits(got.x), bits(want.x)) << d.x << " " << d.y << " " << d.z;
        ASSERT_EQ(bits(got.y), bits(want.y)) << d.x << " " << d.y << " " << d.z;
        ASSERT_EQ(bits(got.z), bits(want.z)) << d.x << " " << d.y << " " << d.z;
        ASSERT_EQ(bits(got.w), bits(want.w)) << d.x << " " << d.y << " " << d.z;
    }
}
