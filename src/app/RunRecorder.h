#pragma once
// Watches bot runs from the outside: where each run starts and ends, its result, tally and money, and samples of
// health, enemies and level for the timeline. Writes the run report as JSON (docs/report-format.md).

#include "app/FrameTimeTally.h"
#include "platform/core/Engine.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct RunSample {
    float gameSeconds;
    float health;
    int enemies;
    int playerLevel;
};

struct RunRecord {
    int level = 0;
    std::string result = "unfinished";
    // As the results panel showed them (and paid the money), once the results sequence began; the tally so far
    // until then.
    int kills = 0;
    int runMoney = 0;
    int moneySpentInShop = 0;
    int storedMoneyAfter = 0;
    int levelToLoadAfter = 0;
    int playerLevel = 0;
    bool bossSpawned = false;
    double bossSeconds = -1.0; // game seconds into the run when the boss came; -1: it never did
    double gameSeconds = 0.0;
    // Frames while the run's level was loaded, their wall-clock seconds and median simulation time.
    std::int64_t frames = 0;
    double wallSeconds = 0.0;
    double simMsMedian = 0.0;
    // The program's frame (counted from 1) in which the results sequence began; the run's last frame without one.
    std::int64_t endedAtFrame = 0;
    bool resultsBegun = false;
    // In-run choices of each upgrade, in upgrade order.
    int upgrades[7] = {0, 0, 0, 0, 0, 0, 0};
    // Kept only for the timeline: the samples, and the game seconds at which level 2, 3, ... was reached.
    std::vector<RunSample> samples;
    std::vector<float> levelUpSeconds;
};

class RunRecorder {
public:
    // keepSamples: the timeline is wanted; without it nothing that grows with the number of frames or runs played is
    // kept beyond one record per run.
    RunRecorder(platform::Engine &engine, float maxRunSeconds, bool keepSamples);

    // After each frame, with the frame's simulation time in milliseconds.
    void AfterFrame(double frameMilliseconds);
    // The program is ending: the run under way is recorded (as unfinished) or dropped.
    void Finish(bool keepRunUnderWay);

    const std::vector<RunRecord> &Runs() const { return _runs; }
    bool InRun() const { return _inRun; }
    int PeakEnemies() const { return _peakEnemies; }
    std::int64_t Frames() const { return _frames; }
    const RunRecord *Current() const { return _inRun ? &_current : nullptr; }

    // version: the program's (ProgramVersion); contentHash: the content folder's (ContentHash).
    std::string ReportJson(std::uint64_t seed, const std::string &version, const std::string &contentHash) const;
    // A plot of each run's health, enemies and player level over game time (TimelinePlot).
    platform::Result<void> WriteTimeline(const std::string &path) const;

private:
    using Clock = std::chrono::steady_clock;

    void StartRun();
    void EndRun();
    void Observe();
    void TakeResults();

    platform::Engine &_engine;
    float _maxRunSeconds;
    bool _keepSamples;
    bool _inRun = false;
    RunRecord _current;
    std::vector<RunRecord> _runs;
    int _loadsSeen = 0;
    double _runStartGame = 0.0;
    double _runStartUnscaled = 0.0;
    Clock::time_point _runStartWall;
    Clock::time_point _lastFrameEnd;
    // The run's player was seen moving: its movement gone means the results began.
    bool _playerSeen = false;
    int _lastMoney = 0;
    float _nextSample = 0.0f;
    int _peakEnemies = 0;
    std::int64_t _frames = 0;
    FrameTimeTally _frameTimes;
    FrameTimeTally _runFrameTimes;
};
