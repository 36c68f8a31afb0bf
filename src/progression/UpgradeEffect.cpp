/*
 * Turns an upgrade's current and next values into the short text on its card. Added, Percent and
 * RateUp sign their figure through the local helpers, and every figure ends up in Number, which
 * alone decides the rounding.
 */
#include "progression/UpgradeEffect.h"

#include <cmath>
#include <cstdio>

std::string UpgradeEffect::Number(float value) {
    if (!std::isfinite(value))
        return "?";
    // Rounding to tenths comes before the choice of format, so 2.96 becomes 30 tenths and prints
    // "3", while 0.54 becomes 5 and prints "0.5".
    const double tenths = std::round(static_cast<double>(value) * 10.0);
    char text[32];
    if (std::fmod(tenths, 10.0) == 0.0)
        std::snprintf(text, sizeof text, "%.0f", tenths / 10.0 + 0.0);
    else
        std::snprintf(text, sizeof text, "%.1f", tenths / 10.0);
    return text[0] == '-' && text[1] == '0' && text[2] == '\0' ? "0" : text;
}

namespace {

std::string Signed(float amount) {
    return (amount < 0.0f ? "" : "+") + UpgradeEffect::Number(amount);
}

std::string WithPercent(double share) {
    return Signed(static_cast<float>(std::round(share * 100.0))) + "%";
}

} // namespace

std::string UpgradeEffect::Added(float current, float next, std::string_view what) {
    return Signed(next - current) + " " + std::string(what);
}

std::string UpgradeEffect::Percent(float current, float next, std::string_view what) {
    // Written as a negation so that NaN, like zero or a negative base, falls back to the plain
    // difference.
    if (!(current > 0.0f))
        return Added(current, next, what);
    return std::string(what) + " " + WithPercent(static_cast<double>(next) / current - 1.0);
}

std::string UpgradeEffect::RateUp(float currentSeconds, float nextSeconds, std::string_view what) {
    // A wait of zero or less has no rate to compare: the content keeps waits above zero, but say it plainly.
    if (!(currentSeconds > 0.0f) || !(nextSeconds > 0.0f))
        return std::string(what) + " up";
    // Going from 2 s to 1.6 s gives 2 / 1.6 - 1 = 0.25, shown as "+25%".
    return std::string(what) + " " + WithPercent(static_cast<double>(currentSeconds) / nextSeconds - 1.0);
}

std::string UpgradeEffect::Every(float seconds, std::string_view what) {
    return std::string(what) + " every " + Number(seconds) + " s";
}
