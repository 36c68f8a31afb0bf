#include "platform/graphics/Environment.h"

namespace platform {

GAME_REGISTER(Environment) {
    c.Field("lightDirection", &Environment::lightDirection);
    c.Field("lightColor", &Environment::lightColor);
    c.Field("ambientColor", &Environment::ambientColor);
    c.Field("fogColor", &Environment::fogColor);
    c.Field("fogStart", &Environment::fogStart);
    c.Field("fogEnd", &Environment::fogEnd);
    c.Field("skyTop", &Environment::skyTop);
    c.Field("skyBottom", &Environment::skyBottom);
}

} // namespace platform
