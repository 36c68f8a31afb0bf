/*
 * Adds up unscaled frame time since the game last moved on and reports a stall once the sum passes
 * the limit; Describe explains it from what was seen during that stretch.
 */
#include "app/StallWatch.h"

#include "player/PlayerMovement.h"

#include <cstdio>

void StallWatch::AfterFrame(std::size_t runsEnded) {
    const platform::Time &time = _engine.GetTime();
    const bool player = _engine.GetScene().FindSingle<PlayerMovement>() != nullptr;
    const bool timeRan = time.gameTime > _lastGameTime;
    _playerSeen = _playerSeen || player;
    _timeRan = _timeRan || timeRan;
    _sinceProgress += time.unscaledTime - _lastUnscaled;
    _lastUnscaled = time.unscaledTime;
    _lastGameTime = time.gameTime;
    if (runsEnded != _runsEnded || (player && timeRan)) {
        _runsEnded = runsEnded;
        _sinceProgress = 0.0;
        // Cleared along with the sum, so that Describe speaks only of the stretch without
        // progress.
        _playerSeen = false;
        _timeRan = false;
    }
    _stalled = _sinceProgress > kLimitSeconds;
}

std::string StallWatch::Describe() const {
    // The last case is left when both were seen, but never in the same frame.
    const char *why = !_playerSeen ? "no player (PlayerMovement) in play"
                      : !_timeRan  ? "game time never ran (the time scale stayed at 0)"
                                   : "game time never ran with the player in play";
    char text[200];
    std::snprintf(text, sizeof text, "level %d made no progress for %.0f s of frames: %s; it cannot be played",
                  _engine.LevelIndex(), kLimitSeconds, why);
    return text;
}
