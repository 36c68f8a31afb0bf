#pragma once
// Where an engine's animation is seen: controllers whose object lies outside it play their state machine on but write
// nothing to their parts, so an off-screen crowd member costs no transform writes. A clip that moves the object
// itself always plays (it moves what the game sees and may move the camera). Until a view is given, and with none
// made for the engine, everything is seen.
//
// The runtime makes one per engine it assembles and gives it the main camera's frustum after every frame; a test may
// make its own.

#include "platform/core/Types.h"

#include <array>

namespace platform {

class Engine;

class AnimationView {
public:
    explicit AnimationView(const Engine &engine);
    ~AnimationView();
    AnimationView(const AnimationView &) = delete;
    AnimationView &operator=(const AnimationView &) = delete;

    // The view made for the engine, or null.
    static const AnimationView *Of(const Engine &engine);

    // The frustum of a view-projection matrix (clip depth -1 to 1) is what is seen from now on.
    void See(const Mat4 &viewProjection);
    void SeeEverything();

    // Whether any of the sphere lies inside the frustum. A frustum that is not finite sees everything.
    bool Sees(Vec3 center, float radius) const;

private:
    const Engine *_engine;
    bool _everything = true;
    // Planes as (normal, distance), normals pointing inside.
    std::array<Vec4, 6> _planes{};
};

} // namespace platform
