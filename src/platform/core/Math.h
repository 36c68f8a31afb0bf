#pragma once
// Vector and rotation helpers on GLM types, in the world's conventions:
// left-handed, +x right, +y up, +z forward. Positive angles turn +z towards +x about y, +y towards +z about x,
// +x towards +y about z. Euler angles (x, y, z) in degrees apply z first, then x, then y: q = qy * qx * qz.
// All arithmetic is 32-bit float.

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
Quat LookRotation(Vec3 forward, Vec3 up = Vec3(0.0f, 1.0f, 0.0f));

// t is clamped to [0, 1]; always takes the shorter way round.
Quat Slerp(Quat a, Quat b, float t);
// Turns at most maxDegrees towards to and never past it. maxDegrees <= 0 (negative included) returns from unchanged:
// turning away is never what a caller of "towards" wants.
Quat RotateTowards(Quat from, Quat to, float maxDegrees);
// Smallest angle in degrees, in [0, 180], that turns a into b.
float Angle(Quat a, Quat b);

// Moves along the straight line at most maxDistance, never past target. A negative maxDistance counts as 0.
Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDistance);
float Distance(Vec3 a, Vec3 b);
// Zero for vectors of length <= kNormalizeEpsilon, so callers never see NaN.
Vec3 Normalized(Vec3 v);
// Translation * rotation * scale: scale first, then rotate, then move.
Mat4 TrsMatrix(Vec3 position, Quat rotation, Vec3 scale);

float Clamp01(float value);
// t is clamped to [0, 1], as in Slerp.
float Lerp(float a, float b, float t);
// Steps at most maxDelta towards target, never past it. A negative maxDelta counts as 0.
float MoveTowardsValue(float current, float target, float maxDelta);

} // namespace platform
