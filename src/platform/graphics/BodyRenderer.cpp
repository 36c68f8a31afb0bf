#include "platform/graphics/BodyRenderer.h"

namespace platform {

GAME_REGISTER(BodyRenderer) {
    c.Field("material", &BodyRenderer::material);
    c.Field("shadowRadius", &BodyRenderer::shadowRadius);
}

} // namespace platform
