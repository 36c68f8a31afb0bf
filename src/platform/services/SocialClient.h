#pragma once
// The social-network service as the game sees it. Callbacks arrive on the main thread.

#include <functional>

namespace platform {

class SocialClient {
public:
    using InitCompleteCallback = std::function<void()>;
    // Called whenever the service's own screens cover (false) or uncover (true) the game.
    using HideCallback = std::function<void(bool isGameShown)>;

    virtual ~SocialClient() = default;
    // True once a start-up has succeeded.
    virtual bool IsInitialized() const = 0;
    // Starts the service; `onInitComplete` is called once the attempt has ended, successfully or not.
    virtual void Initialize(InitCompleteCallback onInitComplete, HideCallback onHideGame) = 0;
    // Records an activation of the app.
    virtual void ActivateApp() = 0;
};

// Used when the app set none (tests, tools): a service that is never there and never calls back.
class NullSocial final : public SocialClient {
public:
    bool IsInitialized() const override { return false; }
    void Initialize(InitCompleteCallback, HideCallback) override {}
    void ActivateApp() override {}
};

} // namespace platform
