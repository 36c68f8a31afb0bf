#pragma once
// Ends bot runs that can go nowhere. A level the loader accepts can still hold nothing to play: no player, a pause no
// button lifts, a start level that forwards to itself. The bot would wait for a result forever, so the program
// stops once the game has not moved on for a bounded stretch of frame time: moving on is a run that ends, or a
// frame in which game time ran with the player in play.

#include "platform/core/Engine.h"

#include <cstddef>
#include <string>

class StallWatch {
public:
    // Far longer than any menu, pause or results screen the bot meets on its way.
    static constexpr double kLimitSeconds = 60.0;

    explicit StallWatch(const platform::Engine &engine) : _engine(engine) {}

    // After each frame, with the number of runs ended so far.
    void AfterFrame(std::size_t runsEnded);
    bool Stalled() const { return _stalled; }
    // What the stalled level lacked, as one line.
    std::string Describe() const;

private:
    const platform::Engine &_engine;
    std::size_t _runsEnded = 0;
    double _lastGameTime = 0.0;
    double _sinceProgress = 0.0;
    double _lastUnscaled = 0.0;
    bool _playerSeen = false;
    bool _timeRan = false;
    bool _stalled = false;
};
