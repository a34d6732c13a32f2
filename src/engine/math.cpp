#include "engine/math.hpp"

#include <cstdint>
#include <cstring>

namespace engine {

Quat Quat::axis_angle(Vec3 axis, float degrees) {
    Vec3 n = axis.normalized();
    float h = degrees * kDegToRad * 0.5f;
    float s = std::sin(h);
    return {n.x * s, n.y * s, n.z * s, std::cos(h)};
}

namespace {

// axis_angle() about one of the frame's own axes, bit for bit: a unit axis divides by a length
// of exactly 1, so it needs no normalising, and a turn of +0 degrees (the usual case: most
// turns are about one axis) is the identity without any trigonometry. A turn of -0 degrees
// keeps its signed zeros and goes the long way.
bool is_plus_zero(float f) {
    std::uint32_t bits;  // the browser build's library has no std::bit_cast yet
    std::memcpy(&bits, &f, sizeof bits);
    return bits == 0;
}

template <int Axis>
Quat about_axis(float degrees) {
    if (is_plus_zero(degrees)) return {};
    const float h = degrees * kDegToRad * 0.5f;
    const float s = std::sin(h);
    const float n[3] = {Axis == 0 ? 1.0f : 0.0f, Axis == 1 ? 1.0f : 0.0f, Axis == 2 ? 1.0f : 0.0f};
    return {n[0] * s, n[1] * s, n[2] * s, std::cos(h)};
}

// Out of line, so the roll alone below saves no registers for it.
__attribute__((noinline)) Quat euler_by_turns(Vec3 d) {
    const Quat qx = about_axis<0>(d.x);
    const Quat qy = about_axis<1>(d.y);
    const Quat qz = about_axis<2>(d.z);
    // The identity times itself is the identity exactly ({+0, +0, +0, 1} has no sign to lose).
    const Quat yx = is_plus_zero(d.x) && is_plus_zero(d.y) ? Quat{} : qy * qx;
    return (yx * qz).normalized();
}

}  // namespace

Quat Quat::euler(Vec3 d) {
    // Roll alone (+0 pitch and yaw, a finite roll: confetti and panels turn so every frame).
    // The general form multiplies the identity by {0*s, 0*s, s, c}: x and y are sums of zeros
    // of opposite signs or of +0, so +0; z is s plus +0 (a -0 sine comes out +0); w is c as
    // long as c is not zero itself. Normalising divides the same squares summed from +0.
    if (is_plus_zero(d.x) && is_plus_zero(d.y) && std::isfinite(d.z)) {
        if (is_plus_zero(d.z)) return {};  // the identity times itself
        const float h = d.z * kDegToRad * 0.5f;
        const float s = std::sin(h), c = std::cos(h);
        if (c != 0) {
            const float z = s + 0.0f;
            const float l = std::sqrt(z * z + c * c);
            if (l >= 1e-12f) return {0.0f, 0.0f, z / l, c / l};
        }
    }
    return euler_by_turns(d);
}

static float wrap_degrees(float a) {
    a = std::fmod(a, 360.0f);
    if (a < 0) a += 360.0f;
    if (a >= 359.9999f) a = 0;
    return a;
}

Vec3 Quat::to_euler() const {
    // Inverse of euler(): R = Ry * Rx * Rz.
    float sinx = 2.0f * (w * x - y * z);
    sinx = std::clamp(sinx, -1.0f, 1.0f);
    float ex, ey, ez;
    if (std::fabs(sinx) > 0.99999f) {
        ex = std::copysign(90.0f, sinx);
        ey = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z)) * kRadToDeg;
        ez = 0;
    } else {
        ex = std::asin(sinx) * kRadToDeg;
        ey = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y)) * kRadToDeg;
        ez = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z)) * kRadToDeg;
    }
    return {wrap_degrees(ex), wrap_degrees(ey), wrap_degrees(ez)};
}

Quat Quat::normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-12f) return {};
    return {x / l, y / l, z / l, w / l};
}

Mat4 Mat4::trs(Vec3 t, Quat r, Vec3 s) {
    Mat4 out;
    Vec3 cx = r * Vec3{1, 0, 0} * s.x;
    Vec3 cy = r * Vec3{0, 1, 0} * s.y;
    Vec3 cz = r * Vec3{0, 0, 1} * s.z;
    out.m[0] = cx.x, out.m[1] = cx.y, out.m[2] = cx.z, out.m[3] = 0;
    out.m[4] = cy.x, out.m[5] = cy.y, out.m[6] = cy.z, out.m[7] = 0;
    out.m[8] = cz.x, out.m[9] = cz.y, out.m[10] = cz.z, out.m[11] = 0;
    out.m[12] = t.x, out.m[13] = t.y, out.m[14] = t.z, out.m[15] = 1;
    return out;
}

Mat4 Mat4::inverse_affine() const {
    Mat4 out;
    if (!invert_linear(out)) return out;
    out.set_inverse_translation({m[12], m[13], m[14]});
    return out;
}

bool Mat4::invert_linear(Mat4& out) const {
    // Inverse of the upper 3x3 by cofactors.
    const float a = m[0], b = m[4], c = m[8];
    const float d = m[1], e = m[5], f = m[9];
    const float g = m[2], h = m[6], i = m[10];
    float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
    float det = a * A + b * B + c * C;
    if (std::fabs(det) < 1e-20f) return false;
    float inv = 1.0f / det;
    float r00 = A * inv, r01 = -(b * i - c * h) * inv, r02 = (b * f - c * e) * inv;
    float r10 = B * inv, r11 = (a * i - c * g) * inv, r12 = -(a * f - c * d) * inv;
    float r20 = C * inv, r21 = -(a * h - b * g) * inv, r22 = (a * e - b * d) * inv;
    out.m[0] = r00, out.m[4] = r01, out.m[8] = r02;
    out.m[1] = r10, out.m[5] = r11, out.m[9] = r12;
    out.m[2] = r20, out.m[6] = r21, out.m[10] = r22;
    return true;
}

void Mat4::set_inverse_translation(Vec3 t) {
    m[12] = -(m[0] * t.x + m[4] * t.y + m[8] * t.z);
    m[13] = -(m[1] * t.x + m[5] * t.y + m[9] * t.z);
    m[14] = -(m[2] * t.x + m[6] * t.y + m[10] * t.z);
}

}  // namespace engine
