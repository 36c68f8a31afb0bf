#pragma once
// The game-analytics service as the game sees it.

namespace platform {

class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    // Starts the service; the game reads no result.
    virtual void Initialize() = 0;
};

// Used when the app set none (tests, tools): does nothing.
class NullAnalytics final : public AnalyticsClient {
public:
    void Initialize() override {}
};

} // namespace platform
