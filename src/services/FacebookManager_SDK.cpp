#include "services/FacebookManager_SDK.h"

#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/services/Services.h"

GAME_REGISTER(FacebookManager_SDK) {
    c.OnePerObject();
}

void FacebookManager_SDK::OnCreate() {
    platform::SocialClient &social = platform::Services::Social();
    if (social.IsInitialized()) {
        social.ActivateApp();
        return;
    }
    social.Initialize(&FacebookManager_SDK::InitCallback, &FacebookManager_SDK::OnHideGame);
}

void FacebookManager_SDK::InitCallback() {
    platform::SocialClient &social = platform::Services::Social();
    if (social.IsInitialized())
        social.ActivateApp();
    else
        platform::Log::Error("social", "Failed to Initialize the Facebook SDK");
}

void FacebookManager_SDK::OnHideGame(bool isGameShown) {
    // The service calls this class-wide static back with no object to ask for its engine.
    platform::Engine &engine = platform::Engine::Current();
    if (!isGameShown) {
        if (!_isGameHidden)
            _timeScaleWhenHidden = engine.TimeScale();
        _isGameHidden = true;
        engine.SetTimeScale(0.0f);
        return;
    }
    // Uncovered without having been covered: there is no pause of ours to end.
    if (!_isGameHidden)
        return;
    _isGameHidden = false;
    engine.SetTimeScale(_timeScaleWhenHidden);
}
