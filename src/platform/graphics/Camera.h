#pragma once
// The camera the world is seen through. The main camera is the active Camera with isMain set. Matrices are
// left-handed like the world (+z forward) and use the UI system's screen size for the aspect ratio.

#include "platform/core/Component.h"

namespace platform {

class Camera : public Component {
    GAME_CLASS(Camera, Component)
public:
    // Vertical, in degrees.
    float fieldOfView = 60.0f;
    float nearPlane = 0.1f;
    float farPlane = 300.0f;
    bool isMain = true;
    // Level of detail (DetailSettings in platform/gl/FrameDescription.h): parts whose bounding radius looks smaller
    // than these many pixels draw a coarse or a tiny mesh; with a triangle budget, a crowd that would pass it draws
    // more of itself coarse, and tiny up to budgetTinyBelowPixels (0: up to coarseBelowPixels). 0: no budget.
    // A body drawn tiny that looks smaller than impostorBelowPixels draws as a camera-facing picture (0: never).
    float coarseBelowPixels = 24.0f;
    float tinyBelowPixels = 8.0f;
    int triangleBudget = 0;
    float budgetTinyBelowPixels = 0.0f;
    float impostorBelowPixels = 0.0f;

    // The first active camera with isMain set, or null.
    static Camera *Main();

    Vec3 Position() const;
    Vec3 Forward() const;
    Vec3 Up() const;
    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix() const;
    // Screen pixels (origin bottom-left, y up); z is the distance in front of the camera (negative behind it).
    Vec3 WorldToScreen(Vec3 world) const;

    Result<void> CheckContent() const;
};

} // namespace platform
