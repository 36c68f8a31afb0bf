#pragma once
// The line on an upgrade card that says what its next level does, made from the upgrade's current value and the
// value the next level gives it, so a change of the content's numbers changes the card. Built when a card is
// shown, never per frame.

#include <string>
#include <string_view>

class UpgradeEffect {
public:
    // Shown when a further level changes nothing.
    static constexpr const char *kMaxLevel = "MAX LEVEL";

    // "+10 damage": the value grows by next - current.
    static std::string Added(float current, float next, std::string_view what);
    // "speed +10%": the value grows by that share of itself.
    static std::string Percent(float current, float next, std::string_view what);
    // "fire rate +14%": a wait between two actions shrinks from current to next seconds, so they come that much
    // more often.
    static std::string RateUp(float currentSeconds, float nextSeconds, std::string_view what);
    // "meteor every 5 s".
    static std::string Every(float seconds, std::string_view what);

    // A number as a card shows it: whole when it is, else one decimal ("3", "0.5"), never "-0".
    static std::string Number(float value);
};
