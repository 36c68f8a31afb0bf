/*
 * At the end of a frame, searches the scene for the first camera marked main and hands its
 * projection times view matrix to the animation view.
 */
#include "platform/runtime/CameraCulling.h"

#include "platform/graphics/Camera.h"

namespace platform {

void CameraCulling::EndOfFrame() {
    const Engine *engine = Owner();
    const Camera *main = nullptr;
    if (engine)
        engine->GetScene().ForEach<Camera>([&](const Camera &camera) {
            if (!main && camera.isMain)
                main = &camera;
        });
    if (!main) {
        _view.SeeEverything();
        return;
    }
    _view.See(main->ProjectionMatrix() * main->ViewMatrix());
}

} // namespace platform
