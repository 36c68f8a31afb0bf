/*
 * Turns a camera's transform and lens fields into view and projection matrices, and projects world
 * points to screen pixels through both. Content is checked strictly, while ProjectionMatrix
 * replaces bad values itself, since fields can change after the check. The matrices are worked out
 * afresh on each call, so they follow the current transform, fields and screen size.
 */
#include "platform/graphics/Camera.h"

#include "platform/core/Scene.h"
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

namespace platform {
namespace {

// Keeps the projection well-formed even with fields changed at run time to nonsense.
constexpr float kMinFieldOfView = 1.0f;
constexpr float kMaxFieldOfView = 179.0f;
constexpr float kMinNear = 1e-4f;

} // namespace

GAME_REGISTER(Camera) {
    c.OnePerObject();
    c.Field("fieldOfView", &Camera::fieldOfView);
    c.Field("near", &Camera::nearPlane, kDistanceRange);
    c.Field("far", &Camera::farPlane, FieldRange{0.0, 1000000.0});
    c.Field("isMain", &Camera::isMain);
    c.Field("coarseBelowPixels", &Camera::coarseBelowPixels, FieldRange{0.0, 10000.0});
    c.Field("tinyBelowPixels", &Camera::tinyBelowPixels, FieldRange{0.0, 10000.0});
    c.Field("triangleBudget", &Camera::triangleBudget, FieldRange{0.0, 100000000.0});
    c.Field("budgetTinyBelowPixels", &Camera::budgetTinyBelowPixels, FieldRange{0.0, 10000.0});
    c.Field("impostorBelowPixels", &Camera::impostorBelowPixels, FieldRange{0.0, 10000.0});
    c.Check(&Camera::CheckContent);
}

Camera *Camera::Main() {
    Scene *scene = Scene::Current();
    if (!scene)
        return nullptr;
    Camera *main = nullptr;
    // The visitor cannot stop the walk, so the test on main is what keeps the first match when
    // several cameras have isMain set.
    scene->ForEach<Camera>([&](Camera &camera) {
        if (!main && camera.isMain)
            main = &camera;
    });
    return main;
}

Vec3 Camera::Position() const {
    return GetTransform().Position();
}
Vec3 Camera::Forward() const {
    return GetTransform().Forward();
}
Vec3 Camera::Up() const {
    return GetTransform().Up();
}

Mat4 Camera::ViewMatrix() const {
    const Vec3 eye = Position();
    return glm::lookAtLH(eye, eye + Forward(), Up());
}

// Unusable fields get a fallback: a field of view of 200 becomes 179 and NaN becomes 60. A far
// plane not clearly beyond the near one is replaced by a thousand times near, so near 0.1 with far
// 0.05 gives 100.
Mat4 Camera::ProjectionMatrix() const {
    const Vec2 screen = UiSystem::ScreenSize();
    const float fov = std::isfinite(fieldOfView) ? std::clamp(fieldOfView, kMinFieldOfView, kMaxFieldOfView) : 60.0f;
    const float nearZ = std::isfinite(nearPlane) ? std::max(nearPlane, kMinNear) : 0.1f;
    const float farZ = std::isfinite(farPlane) && farPlane > nearZ * 1.001f ? farPlane : nearZ * 1000.0f;
    return glm::perspectiveLH_NO(glm::radians(fov), screen.x / screen.y, nearZ, farZ);
}

Vec3 Camera::WorldToScreen(Vec3 world) const {
    const Vec2 screen = UiSystem::ScreenSize();
    const Vec4 clip = ProjectionMatrix() * ViewMatrix() * Vec4(world, 1.0f);
    // Clip w is the view depth; a point in the camera's plane has no screen position, so nudge it off zero.
    const float w = std::fabs(clip.w) > 1e-6f ? clip.w : (clip.w < 0.0f ? -1e-6f : 1e-6f);
    const Vec2 ndc(clip.x / w, clip.y / w);
    // Maps -1..1 to pixels: ndc.x 0.5 on a screen 1920 wide gives 1440. z hands back clip.w
    // without the nudge, so its sign tells front from behind.
    return Vec3((ndc.x + 1.0f) * 0.5f * screen.x, (ndc.y + 1.0f) * 0.5f * screen.y, clip.w);
}

Result<void> Camera::CheckContent() const {
    // The comparisons here are negated so that NaN, which fails every ordered comparison, is
    // refused as well.
    if (!(fieldOfView >= kMinFieldOfView && fieldOfView <= kMaxFieldOfView))
        return Error{"fieldOfView: must be between 1 and 179 degrees"};
    if (!(nearPlane >= kMinNear) || !std::isfinite(nearPlane))
        return Error{"near: must be positive"};
    if (!(farPlane > nearPlane) || !std::isfinite(farPlane))
        return Error{"far: must be beyond near"};
    return Success();
}

} // namespace platform
