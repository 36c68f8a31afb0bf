#pragma once
// Vector and rotation helpers on GLM types, in the world's conventions:
// left-handed, +x right, +y up, +z forward. Positive angles turn +z towards +x about y, +y towards +z about x,
// +x towards +y about z. Euler angles (x, y, z) in degrees apply z first, then x, then y: q = qy * qx * qz.
// All arithmetic is 32-bit float.

#include <cmath>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4; // r, g, b, a in 0..1

// Vectors this short have no usable direction.
inline constexpr float kNormalizeEpsilon = 1e-5f;

Quat EulerToQuat(Vec3 degrees);
// Each angle in [0, 360); x is within [0, 90] or [270, 360). At x = +-90 (gimbal lock) z is 0 and y carries the turn.
Vec3 QuatToEuler(Quat rotation);

// Turns +z to forward with +y as near to up as possible. A zero forward gives identity; a forward parallel to up (or
// a zero up) falls back to the shortest turn of +z onto forward, and to a half turn about +y when forward is -z.
inline Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0.0f, 1.0f, 0.0f));

// t is clamped to [0, 1]; always takes the shorter way round.
inline Quat Slerp(Quat a, Quat b, float t);
// Slerp(current, LookRotation(Vec3(x, 0, z)), t), to the last bit: the turn a crowd member takes towards its target on
// the ground every frame, cheaper while it has only ever turned about +y.
inline Quat SlerpTowardsLevel(Quat current, float x, float z, float t);
// Turns at most maxDegrees towards to and never past it. maxDegrees <= 0 (negative included) returns from unchanged:
// turning away is never what a caller of "towards" wants.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);
// Smallest angle in degrees, in [0, 180], that turns a into b.
float Angle(Quat a, Quat b);

// Moves along the straight line at most maxDistance, never past target. A negative maxDistance counts as 0.
inline Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance);
// The same, for a caller that already has offset = target - current and distance = Distance(current, target) (a
// chase that measured its reach first).
inline Vec3 MoveTowards(Vec3 current, Vec3 target, Vec3 offset, float distance, float maxDistance);
inline float Distance(Vec3 a, Vec3 b);
// Zero for vectors of length <= kNormalizeEpsilon, so callers never see NaN.
Vec3 Normalized(Vec3 v);
// Translation * rotation * scale: scale first, then rotate, then move.
Mat4 TrsMatrix(Vec3 position, Quat rotation, Vec3 scale);

inline float Clamp01(float value);
// t is clamped to [0, 1], as in Slerp.
float Lerp(float a, float b, float t);
// Steps at most maxDelta towards target, never past it. A negative maxDelta counts as 0.
float MoveTowardsValue(float current, float target, float maxDelta);

// The crowd calls these per member every frame: they are defined here so that they inline into the caller (a
// quaternion passed by value to a call goes through memory). The same operations in the same order either way.
namespace detail {

// Quaternions of length below this are treated as "no rotation" rather than normalised into noise.
inline constexpr float kQuatEpsilon = 1e-6f;

inline Quat NormalizedOrIdentity(const Quat &q) {
    const float length = glm::length(q);
    if (!(length > kQuatEpsilon))
        return Quat(1.0f, 0.0f, 0.0f, 0.0f);
    return q / length;
}

// A turn about +y that brings +z onto the level direction (x, z): crowds face their target this way every frame. The
// half-angle comes from the direction itself, without trigonometry, from whichever form keeps its precision.
inline Quat LevelLookRotation(float x, float z, float length) {
    const float c = z / length;
    const float s = x / length;
    float w = c >= 0.0f ? 1.0f + c : s;
    float y = c >= 0.0f ? s : 1.0f - c;
    if (c < 0.0f && s < 0.0f) {
        w = -w;
        y = -y;
    }
    const float norm = std::sqrt(w * w + y * y);
    return Quat(w / norm, 0.0f, y / norm, 0.0f);
}

// The rest of LookRotation and Slerp, out of line.
Quat LookRotationFromBasis(const Vec3 &forward, const Vec3 &up);
Quat SlerpOnArc(const Quat &a, const Quat &b, float t);

} // namespace detail

inline Quat LookRotation(Vec3 forward, Vec3 up) {
    if (forward.y == 0.0f && up.x == 0.0f && up.z == 0.0f && up.y > 0.0f) {
        const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
        if (length > kNormalizeEpsilon && std::isfinite(length))
            return detail::LevelLookRotation(forward.x, forward.z, length);
    }
    return detail::LookRotationFromBasis(forward, up);
}

inline float Clamp01(float value) {
    // Written with negated comparisons so NaN comes out as 0 rather than poisoning what it feeds.
    if (!(value > 0.0f))
        return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

inline Quat Slerp(Quat a, Quat b, float t) {
    a = detail::NormalizedOrIdentity(a);
    b = detail::NormalizedOrIdentity(b);
    t = Clamp01(t);
    // Close rotations (under about 2.6 degrees apart) blend linearly: the difference from the arc is around a
    // millionth of a degree there, and it spares the arc's trigonometry for the crowds that already face their way.
    const float cosine = glm::dot(a, b);
    if (std::fabs(cosine) > 0.99975f) {
        const Quat near = cosine < 0.0f ? -b : b;
        return detail::NormalizedOrIdentity(a + (near - a) * t);
    }
    return detail::SlerpOnArc(a, b, t);
}

// A turn about +y has exactly zero x and z. Their products add nothing to a length or a dot, dividing them changes no
// bit, and blending two zeros gives a zero, so only w and y are worked and the zeros' signs are carried as Slerp
// would carry them. Anything else (a tilted rotation, a direction LookRotation does not take the level way) goes the
// general way.
inline Quat SlerpTowardsLevel(Quat current, float x, float z, float t) {
    const float length = std::sqrt(x * x + z * z);
    if (current.x != 0.0f || current.z != 0.0f || !(length > kNormalizeEpsilon) || !std::isfinite(length))
        return Slerp(current, LookRotation(Vec3(x, 0.0f, z)), t);
    const Quat target = detail::LevelLookRotation(x, z, length);

    float aw = 1.0f, ax = 0.0f, ay = 0.0f, az = 0.0f;
    if (const float la = std::sqrt(current.w * current.w + current.y * current.y); la > detail::kQuatEpsilon) {
        aw = current.w / la;
        ax = current.x;
        ay = current.y / la;
        az = current.z;
    }
    float bw = 1.0f, by = 0.0f;
    if (const float lb = std::sqrt(target.w * target.w + target.y * target.y); lb > detail::kQuatEpsilon) {
        bw = target.w / lb;
        by = target.y / lb;
    }
    t = Clamp01(t);
    // Equal to Slerp's dot but for the sign of an exact zero, which none of the tests below sees.
    const float cosine = aw * bw + ay * by;
    if (std::isnan(cosine))
        return detail::SlerpOnArc(Quat(aw, ax, ay, az), Quat(bw, 0.0f, by, 0.0f), t);
    const bool flip = cosine < 0.0f;
    const float nw = flip ? -bw : bw;
    const float ny = flip ? -by : by;
    const float nx = flip ? -0.0f : 0.0f;
    float rw, rx, ry, rz;
    if (std::fabs(cosine) > 0.99975f) {
        rw = aw + (nw - aw) * t;
        rx = ax + (nx - ax) * t;
        ry = ay + (ny - ay) * t;
        rz = az + (nx - az) * t;
    } else {
        // glm::slerp's arc, which never reaches its own straight blend from here (the cosine is below 0.99975). The
        // angle is at most 90 degrees, so sin(angle) is positive and the zeros stay zeros.
        const float angle = std::acos(flip ? -cosine : cosine);
        const float fromA = std::sin((1.0f - t) * angle);
        const float towardsB = std::sin(t * angle);
        const float sine = std::sin(angle);
        rw = (aw * fromA + nw * towardsB) / sine;
        rx = (ax * fromA + nx * towardsB) / sine;
        ry = (ay * fromA + ny * towardsB) / sine;
        rz = (az * fromA + nx * towardsB) / sine;
    }
    const float lr = std::sqrt(rw * rw + ry * ry);
    if (!(lr > detail::kQuatEpsilon))
        return Quat(1.0f, 0.0f, 0.0f, 0.0f);
    return Quat(rw / lr, rx, ry / lr, rz);
}

inline Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance) {
    const Vec3 offset = target - current;
    return MoveTowards(current, target, offset, glm::length(offset), maxDistance);
}

inline Vec3 MoveTowards(Vec3 current, Vec3 target, Vec3 offset, float distance, float maxDistance) {
    if (distance == 0.0f || distance <= maxDistance)
        return target;
    if (!(maxDistance > 0.0f))
        return current;
    return current + offset * (maxDistance / distance);
}

inline float Distance(Vec3 a, Vec3 b) {
    return glm::length(b - a);
}

} // namespace platform
