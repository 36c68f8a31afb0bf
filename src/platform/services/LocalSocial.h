#pragma once
// The local social client. Its start-up succeeds, fails, or succeeds after a while of real (unscaled) time, as the
// app chooses at start; a slow start-up is completed from the frame's input step, on the main thread. Its "screens"
// (the service's own pages covering the game) are shown and hidden by the app's keyboard handler and by tests.

#include "platform/core/Engine.h"
#include "platform/core/Result.h"
#include "platform/services/SocialClient.h"

#include <string_view>

namespace platform {

enum class SocialMode { Ok, Fail, Slow };

class LocalSocial final : public SocialClient, public FrameHooks {
public:
    static constexpr double kDefaultSlowSeconds = 2.0;

    // "ok", "fail" or "slow".
    [[nodiscard]] static Result<SocialMode> ParseMode(std::string_view text);

    explicit LocalSocial(SocialMode mode, double slowSeconds = kDefaultSlowSeconds);

    bool IsInitialized() const override { return _initialized; }
    void Initialize(InitCompleteCallback onInitComplete, HideCallback onHideGame) override;
    void ActivateApp() override;

    // Covers (true) or uncovers (false) the game with the service's screens; tells the hide callback. Only an
    // initialised service has screens; asking for the state they are already in does nothing. False when nothing
    // changed.
    bool ShowScreens(bool shown);
    bool ScreensShown() const { return _screensShown; }

    SocialMode Mode() const { return _mode; }
    bool StartUpPending() const { return _pending; }
    int ActivationCount() const { return _activations; }
    int InitializeCount() const { return _initializeCalls; }

    // Completes a slow start-up once its time has passed.
    void DeliverInput() override;

private:
    void Complete(bool succeeded);

    SocialMode _mode;
    double _slowSeconds;
    double _pendingSince = 0.0;
    InitCompleteCallback _onInitComplete;
    HideCallback _onHideGame;
    bool _initialized = false;
    bool _pending = false;
    bool _screensShown = false;
    int _activations = 0;
    int _initializeCalls = 0;
};

} // namespace platform
