#include "platform/graphics/BlobShadowCaster.h"

namespace platform {

GAME_REGISTER(BlobShadowCaster) {
    c.Field("radius", &BlobShadowCaster::radius);
    c.Field("opacity", &BlobShadowCaster::opacity);
}

} // namespace platform
