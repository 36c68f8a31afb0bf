/*
 * Adds the social client to the engine's frame hooks and points Services at both clients;
 * destruction undoes the three steps in reverse, so Services is back on its null clients before
 * these two are destroyed.
 */
#include "platform/services/LocalServices.h"

#include "platform/core/Engine.h"
#include "platform/services/Services.h"

namespace platform {

LocalServices::LocalServices(Engine &engine, const std::string &storePath, SocialMode socialMode)
    : _engine(engine), _analytics(OutboxAnalytics::PathNextTo(storePath)), _social(socialMode) {
    _engine.AddHooks(_social);
    Services::SetAnalytics(&_analytics);
    Services::SetSocial(&_social);
}

LocalServices::~LocalServices() {
    Services::SetSocial(nullptr);
    Services::SetAnalytics(nullptr);
    _engine.RemoveHooks(_social);
}

} // namespace platform
