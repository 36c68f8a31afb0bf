/*
 * Declares light, fog and sky as content fields, with ranges for the direction and the fog
 * distances; lightDirection is kept as written, not normalised here, its default being about 1.16
 * long.
 */
#include "platform/graphics/Environment.h"

namespace platform {

GAME_REGISTER(Environment) {
    c.Field("lightDirection", &Environment::lightDirection, FieldRange{-1000.0, 1000.0});
    c.Field("lightColor", &Environment::lightColor);
    c.Field("ambientColor", &Environment::ambientColor);
    c.Field("fogColor", &Environment::fogColor);
    c.Field("fogStart", &Environment::fogStart, FieldRange{0.0, 1000000.0});
    c.Field("fogEnd", &Environment::fogEnd, FieldRange{0.0, 1000000.0});
    c.Field("skyTop", &Environment::skyTop);
    c.Field("skyBottom", &Environment::skyBottom);
}

} // namespace platform
