#pragma once
// Where game code reaches the outside services. The app sets the clients it made; until then (and after a reset)
// null clients answer, so tests and tools run without any service.

#include "platform/services/AnalyticsClient.h"
#include "platform/services/SocialClient.h"

namespace platform {

class Services {
public:
    static AnalyticsClient &Analytics();
    static SocialClient &Social();

    // The clients are not owned and must outlive their use; null restores the null client.
    static void SetAnalytics(AnalyticsClient *client);
    static void SetSocial(SocialClient *client);
};

} // namespace platform
