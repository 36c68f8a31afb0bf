#include "platform/services/LocalSocial.h"

#include "platform/core/Log.h"

#include <string>

namespace platform {

Result<SocialMode> LocalSocial::ParseMode(std::string_view text) {
    if (text == "ok")
        return SocialMode::Ok;
    if (text == "fail")
        return SocialMode::Fail;
    if (text == "slow")
        return SocialMode::Slow;
    return Error{"social mode \"" + std::string(text) + "\": expected ok, fail or slow"};
}

LocalSocial::LocalSocial(SocialMode mode, double slowSeconds) : _mode(mode), _slowSeconds(slowSeconds) {}

void LocalSocial::Initialize(InitCompleteCallback onInitComplete, HideCallback onHideGame) {
    ++_initializeCalls;
    // A start-up asked for again while one is under way joins it: one attempt, whose end tells the latest caller.
    _onInitComplete = std::move(onInitComplete);
    _onHideGame = std::move(onHideGame);
    if (_initialized) {
        Complete(true);
        return;
    }
    switch (_mode) {
    case SocialMode::Ok:
        Complete(true);
        return;
    case SocialMode::Fail:
        Complete(false);
        return;
    case SocialMode::Slow:
        if (!_pending) {
            _pending = true;
            _pendingSince = Owner() ? Owner()->GetTime().unscaledTime : 0.0;
        }
        return;
    }
}

void LocalSocial::DeliverInput() {
    if (!_pending)
        return;
    // Real time, so a paused game (time scale 0) still hears back from the service.
    if (Owner()->GetTime().unscaledTime - _pendingSince < _slowSeconds)
        return;
    Complete(true);
}

void LocalSocial::Complete(bool succeeded) {
    _pending = false;
    _initialized = _initialized || succeeded;
    Log::Info("social", succeeded ? "start-up succeeded" : "start-up failed");
    if (_onInitComplete) {
        // Taken out first: the callback may start another attempt.
        InitCompleteCallback callback = std::move(_onInitComplete);
        _onInitComplete = nullptr;
        callback();
    }
}

void LocalSocial::ActivateApp() {
    ++_activations;
}

bool LocalSocial::ShowScreens(bool shown) {
    if (!_initialized || shown == _screensShown)
        return false;
    _screensShown = shown;
    if (_onHideGame)
        _onHideGame(!shown);
    return true;
}

} // namespace platform
