#pragma once
// The app's local service clients in one place: the analytics outbox beside the save file and the social client in
// the chosen mode, registered with the engine's frame (for a slow start-up) and with Services while this lives.
// Make it after the engine and the store are open, before the first level loads; destroy it before the engine.
//
//   auto mode = platform::LocalSocial::ParseMode(options.social);        // "ok", "fail" or "slow"
//   _services = std::make_unique<platform::LocalServices>(*_engine, _store->Path(), *mode);
//   ...on the key that toggles the service's screens:
//   _services->Social().ShowScreens(!_services->Social().ScreensShown());

#include "platform/services/LocalSocial.h"
#include "platform/services/OutboxAnalytics.h"

#include <string>

namespace platform {

class Engine;

class LocalServices {
public:
    LocalServices(Engine &engine, const std::string &storePath, SocialMode socialMode);
    ~LocalServices();
    LocalServices(const LocalServices &) = delete;
    LocalServices &operator=(const LocalServices &) = delete;

    OutboxAnalytics &Analytics() { return _analytics; }
    LocalSocial &Social() { return _social; }

private:
    Engine &_engine;
    OutboxAnalytics _analytics;
    LocalSocial _social;
};

} // namespace platform
