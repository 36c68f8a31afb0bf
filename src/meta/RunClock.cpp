/*
 * Notes the game time at creation, derives the seconds survived from it, and rewrites the label
 * when the whole second changes.
 */
#include "meta/RunClock.h"

#include "platform/core/Engine.h"
#include "platform/ui/UiText.h"

#include <cmath>
#include <cstdio>

GAME_REGISTER(RunClock) {
    c.Check(&RunClock::CheckContent);
}

float RunClock::SurvivedSeconds() const {
    // Subtracted as doubles and narrowed afterwards, so a long game time does not cost the
    // difference its precision.
    const double seconds = Context().GetTime().gameTime - _startTime;
    return seconds > 0.0 ? static_cast<float>(seconds) : 0.0f;
}

std::string RunClock::Format(float seconds) {
    // Converting NaN or infinity to long is undefined, so these become 0. 125.9 gives 125, shown
    // as 2:05.
    const long whole = std::isfinite(seconds) && seconds > 0.0f ? static_cast<long>(std::floor(seconds)) : 0;
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

void RunClock::OnCreate() {
    _startTime = Context().GetTime().gameTime;
}

void RunClock::OnFrame() {
    const long whole = static_cast<long>(std::floor(SurvivedSeconds()));
    if (whole == _shownSeconds)
        return;
    _shownSeconds = whole;
    Sibling<platform::UiText>()->text = Format(static_cast<float>(whole));
}

platform::Result<void> RunClock::CheckContent() const {
    if (!Sibling<platform::UiText>())
        return platform::Error{"label: the clock's object has no UiText to show the time"};
    return platform::Success();
}
