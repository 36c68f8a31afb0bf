/*
 * Registers a body's content fields; its parts stamp and kind note stay run-time state.
 */
#include "platform/graphics/BodyRenderer.h"

namespace platform {

GAME_REGISTER(BodyRenderer) {
    c.OnePerObject();
    c.Field("material", &BodyRenderer::material);
    c.Field("shadowRadius", &BodyRenderer::shadowRadius, kDistanceRange);
}

} // namespace platform
