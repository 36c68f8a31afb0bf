/*
 * Registers the blob shadow's radius and opacity as fields with their ranges.
 */
#include "platform/graphics/BlobShadowCaster.h"

namespace platform {

GAME_REGISTER(BlobShadowCaster) {
    c.Field("radius", &BlobShadowCaster::radius, kDistanceRange);
    c.Field("opacity", &BlobShadowCaster::opacity, kUnitRange);
}

} // namespace platform
