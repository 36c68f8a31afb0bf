#include "platform/core/Math.h"

#include <cmath>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace platform {
namespace {

constexpr Vec3 kAxisX(1.0f, 0.0f, 0.0f);
constexpr Vec3 kAxisY(0.0f, 1.0f, 0.0f);
constexpr Vec3 kAxisZ(0.0f, 0.0f, 1.0f);

// cos(x) below this counts as x = +-90 degrees: a few float roundings away from exact, about 0.0006 degrees.
constexpr float kGimbalLockCosine = 1e-5f;

using detail::NormalizedOrIdentity;

// [0, 360); float rounding can land exactly on 360 for tiny negative angles, which must read as 0.
float WrapDegrees(float degrees) {
    float wrapped = std::fmod(degrees, 360.0f);
    if (wrapped < 0.0f)
        wrapped += 360.0f;
    if (wrapped >= 360.0f)
        wrapped = 0.0f;
    return wrapped;
}

// Rotation that takes +z onto the unit vector forward along the shortest arc.
Quat ShortestTurnFromZ(Vec3 forward) {
    const float cosine = forward.z;
    if (cosine < -1.0f + 1e-6f)
        return glm::angleAxis(glm::pi<float>(), kAxisY);
    const Vec3 axis = glm::cross(kAxisZ, forward);
    // Half-angle form: q = (1 + cos, sin * axis) normalised; stays accurate near cos = 1.
    return glm::normalize(Quat(1.0f + cosine, axis.x, axis.y, axis.z));
}

} // namespace

Quat EulerToQuat(Vec3 degrees) {
    const Vec3 radians = glm::radians(degrees);
    const Quat qx = glm::angleAxis(radians.x, kAxisX);
    const Quat qy = glm::angleAxis(radians.y, kAxisY);
    const Quat qz = glm::angleAxis(radians.z, kAxisZ);
    return qy * qx * qz;
}

Vec3 QuatToEuler(Quat rotation) {
    // With R = Ry * Rx * Rz the matrix entries are (row, column):
    //   r02 = sy cx, r22 = cy cx, r12 = -sx, r10 = cx sz, r11 = cx cz.
    // y comes from r02/r22; z is then read from Ry(-y) * R = Rx * Rz, whose first row is (cz, -sz, 0). Reading z
    // after removing y keeps the pair consistent even when cx is near 0 and y itself is poorly determined.
    const glm::mat3 m = glm::mat3_cast(NormalizedOrIdentity(rotation));
    auto at = [&m](int row, int column) { return m[column][row]; };

    const float cosX = std::hypot(at(0, 2), at(2, 2));
    const float x = std::atan2(-at(1, 2), cosX);
    if (cosX < kGimbalLockCosine) {
        // y and z turn about the same axis here; give it all to y, as the contract promises. With z = 0,
        // R = Ry * Rx has r00 = cy and r20 = -sy whatever x is.
        const float lockedY = std::atan2(-at(2, 0), at(0, 0));
        return Vec3(WrapDegrees(glm::degrees(x)), WrapDegrees(glm::degrees(lockedY)), 0.0f);
    }
    const float y = std::atan2(at(0, 2), at(2, 2));
    const float sy = std::sin(y);
    const float cy = std::cos(y);
    const float z = std::atan2(sy * at(2, 1) - cy * at(0, 1), cy * at(0, 0) - sy * at(2, 0));
    return Vec3(WrapDegrees(glm::degrees(x)), WrapDegrees(glm::degrees(y)), WrapDegrees(glm::degrees(z)));
}

Quat detail::LookRotationFromBasis(const Vec3 &forward, const Vec3 &up) {
    const Vec3 f = Normalized(forward);
    if (f == Vec3(0.0f))
        return Quat(1.0f, 0.0f, 0.0f, 0.0f);
    const Vec3 right = Normalized(glm::cross(up, f));
    if (right == Vec3(0.0f))
        return ShortestTurnFromZ(f);
    glm::mat3 basis;
    basis[0] = right;
    basis[1] = glm::cross(f, right);
    basis[2] = f;
    return glm::normalize(glm::quat_cast(basis));
}

Quat detail::SlerpOnArc(const Quat &a, const Quat &b, float t) {
    return NormalizedOrIdentity(glm::slerp(a, b, t));
}

Quat RotateTowards(Quat from, Quat to, float maxDegrees) {
    const float angle = Angle(from, to);
    if (angle == 0.0f)
        return NormalizedOrIdentity(to);
    if (!(maxDegrees > 0.0f))
        return NormalizedOrIdentity(from);
    if (maxDegrees >= angle)
        return NormalizedOrIdentity(to);
    return Slerp(from, to, maxDegrees / angle);
}

float Angle(Quat a, Quat b) {
    // atan2 of the relative rotation's parts: acos(dot) loses all precision for small angles.
    const Quat relative = glm::inverse(NormalizedOrIdentity(a)) * NormalizedOrIdentity(b);
    const float sinHalf = glm::length(Vec3(relative.x, relative.y, relative.z));
    const float cosHalf = std::fabs(relative.w);
    return glm::degrees(2.0f * std::atan2(sinHalf, cosHalf));
}

Vec3 Normalized(Vec3 v) {
    const float length = glm::length(v);
    if (!(length > kNormalizeEpsilon))
        return Vec3(0.0f);
    return v / length;
}

Mat4 TrsMatrix(Vec3 position, Quat rotation, Vec3 scale) {
    const Mat4 translate = glm::translate(Mat4(1.0f), position);
    const Mat4 rotate = glm::mat4_cast(NormalizedOrIdentity(rotation));
    return glm::scale(translate * rotate, scale);
}

float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}

float MoveTowardsValue(float current, float target, float maxDelta) {
    const float delta = target - current;
    if (std::fabs(delta) <= maxDelta)
        return target;
    if (!(maxDelta > 0.0f))
        return current;
    return current + (delta > 0.0f ? maxDelta : -maxDelta);
}

} // namespace platform
