/*
 * Holds one current client pointer per service, starting at a static null client and put back
 * there when null is set, so the getters dereference without a check.
 */
#include "platform/services/Services.h"

namespace platform {
namespace {

NullAnalytics nullAnalytics;
NullSocial nullSocial;
AnalyticsClient *analytics = &nullAnalytics;
SocialClient *social = &nullSocial;

} // namespace

AnalyticsClient &Services::Analytics() {
    return *analytics;
}

SocialClient &Services::Social() {
    return *social;
}

void Services::SetAnalytics(AnalyticsClient *client) {
    analytics = client ? client : &nullAnalytics;
}

void Services::SetSocial(SocialClient *client) {
    social = client ? client : &nullSocial;
}

} // namespace platform
