#pragma once
// Tells the engine's animation what the main camera sees: after every frame (frame step 11) the camera's frustum
// becomes the engine's AnimationView for the next frame, so off-screen characters are not animated. With no main
// camera, or after a level loads and before its first frame ends, everything is seen.

#include "platform/animation/AnimationView.h"
#include "platform/core/Engine.h"

namespace platform {

class CameraCulling final : public FrameHooks {
public:
    explicit CameraCulling(const Engine &engine) : _view(engine) {}

    void OnLevelLoaded() override { _view.SeeEverything(); }
    void EndOfFrame() override;

private:
    AnimationView _view;
};

} // namespace platform
