/*
 * Turns what the engine shows after each frame into one record per run. AfterFrame drives it: a
 * new level load closes the open run and may start another, then Observe copies the scene's state
 * into the current record. EndRun moves that record to the finished list, the only thing the
 * report and the timeline read, so Finish has to come before them if the run under way is to
 * appear.
 */
#include "app/RunRecorder.h"

#include "app/TimelinePlot.h"
#include "enemies/Boss.h"
#include "enemies/Enemy.h"
#include "meta/GameOverMenu.h"
#include "meta/Money.h"
#include "platform/store/Store.h"
#include "platform/ui/UiText.h"
#include "player/PlayerHealth.h"
#include "player/PlayerMovement.h"
#include "progression/PlayerProgress.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace platform;

namespace {

// In game seconds, so a paused game adds no samples.
constexpr float kSampleEvery = 0.5f;
// In the index order of PlayerProgress::UpgradeCount, since the report pairs name and count by
// position; reordering one side alone would file counts under the wrong key.
const char *const kUpgradeNames[7] = {"damage", "attack_speed", "move_speed", "extra_bullet",
                                      "meteor", "dinosaur",     "health"};

// Loading a level outside this range still ends the run before it, but starts none.
bool IsPlayable(int level) {
    return level >= 1 && level <= 3;
}

// The number the first of these labels shows (the results write the same one into each), or the fallback when none
// shows a whole number.
int ShownNumber(const std::vector<Ref<UiText>> &labels, int fallback) {
    for (const Ref<UiText> &label : labels) {
        const UiText *text = label.Get();
        // An empty text must be skipped here: strtol would stop at its terminator at once and it
        // would pass as 0.
        if (!text || text->text.empty())
            continue;
        char *end = nullptr;
        const long value = std::strtol(text->text.c_str(), &end, 10);
        // The whole text has to be the number: "37" gives 37, while "37 kills" stops at the space
        // and the next label is tried.
        if (*end == '\0')
            return static_cast<int>(value);
    }
    return fallback;
}

// Quotes and backslashes are escaped; control characters are dropped rather than escaped.
std::string JsonString(const std::string &text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        // Without the cast, bytes of 0x80 and up would be negative where char is signed, and UTF-8
        // text would lose them.
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    }
    return out + "\"";
}

} // namespace

// The last frame's end starts as the time of construction, so a run loaded in the very first frame
// has a wall-clock start too.
RunRecorder::RunRecorder(Engine &engine, float maxRunSeconds, bool keepSamples)
    : _engine(engine), _maxRunSeconds(maxRunSeconds), _keepSamples(keepSamples), _lastFrameEnd(Clock::now()) {}

void RunRecorder::StartRun() {
    _inRun = true;
    _current = RunRecord{};
    _current.level = _engine.LevelIndex();
    // The engine's clocks are not assumed to restart with a level; the run's times are differences
    // from these two readings.
    _runStartGame = _engine.GetTime().gameTime;
    _runStartUnscaled = _engine.GetTime().unscaledTime;
    // The frame that loaded the level is the run's first.
    _runStartWall = _lastFrameEnd;
    _runFrameTimes.Clear();
    _playerSeen = false;
    // Taken afresh so that a change of money between runs is not counted as shopping in this one.
    _lastMoney = Money::_money;
    _nextSample = 0.0f;
}

// Harmless when no run is open, which lets AfterFrame call it on every level load.
void RunRecorder::EndRun() {
    if (!_inRun)
        return;
    // Read only now, when the run closes, so the record holds what the store contains after the
    // results and any shopping.
    if (Store *store = _engine.GetStore()) {
        _current.storedMoneyAfter = store->GetInt("Money");
        _current.levelToLoadAfter = store->GetInt("LevelToLoad");
    }
    _current.simMsMedian = _runFrameTimes.Percentile(0.5);
    _runs.push_back(std::move(_current));
    // The move leaves the old record's strings and vectors unspecified, hence the fresh one.
    _current = RunRecord{};
    _inRun = false;
}

void RunRecorder::TakeResults() {
    // The results sequence has written the tally into the panel's labels and paid it: the report keeps those
    // figures, not the kills that bullets still in flight (or enemies left after a loss) make afterwards.
    RunRecord &run = _current;
    run.resultsBegun = true;
    run.endedAtFrame = _frames;
    // The live counters serve as the fallback for labels that show no whole number.
    run.kills = GameOverMenu::_kills;
    run.runMoney = GameOverMenu::_money;
    if (const GameOverMenu *menu = _engine.GetScene().FindSingle<GameOverMenu>()) {
        run.kills = ShownNumber(menu->killsText, run.kills);
        run.runMoney = ShownNumber(menu->moneyText, run.runMoney);
    }
}

// Runs once per frame of an open run. The order matters near the end: the sample takes the player
// level that the progress step has just stored.
void RunRecorder::Observe() {
    Scene &scene = _engine.GetScene();
    RunRecord &run = _current;
    run.gameSeconds = _engine.GetTime().gameTime - _runStartGame;
    if (!run.resultsBegun) {
        run.endedAtFrame = _frames;
        // The results sequence removes the player's movement first of all; it is the one thing that does.
        const bool playing = scene.FindSingle<PlayerMovement>() != nullptr;
        // Remembers that the player has been there; otherwise the frames before the player first
        // appears would look like the start of the results.
        _playerSeen |= playing;
        if (_playerSeen && !playing && scene.FindSingle<GameOverMenu>()) {
            TakeResults();
        } else {
            // Read while the run's level is loaded: the next level's results screen resets the tally at its creation.
            run.kills = GameOverMenu::_kills;
            run.runMoney = GameOverMenu::_money;
        }
    }
    // Only drops count: 100 to 70 adds 30, and a later rise to 90 adds nothing. A gain and a
    // purchase within one frame show only as their net.
    if (Money::_money < _lastMoney)
        run.moneySpentInShop += _lastMoney - Money::_money;
    _lastMoney = Money::_money;
    // Only the first sighting counts, so the boss's later removal does not change the time.
    if (!run.bossSpawned && scene.FindSingle<Boss>()) {
        run.bossSpawned = true;
        run.bossSeconds = run.gameSeconds;
    }
    if (const PlayerProgress *progress = scene.FindSingle<PlayerProgress>()) {
        const int level = progress->Level();
        // Several levels gained in one frame each get an entry: going from 2 to 4 adds two equal
        // times. Entry i thus stands for level i + 2, which the plot relies on.
        if (_keepSamples)
            for (int reached = std::max(run.playerLevel, 1) + 1; reached <= level; ++reached)
                run.levelUpSeconds.push_back(static_cast<float>(run.gameSeconds));
        run.playerLevel = level;
        for (int i = 0; i < 7; ++i)
            run.upgrades[i] = progress->UpgradeCount(i);
    }
    if (const GameOverMenu *menu = scene.FindSingle<GameOverMenu>()) {
        // The result stays "unfinished" until one of the two menus is showing, which may be later
        // than the frame in which the results began.
        if (menu->winMenu && menu->winMenu->ActiveInHierarchy())
            run.result = "win";
        else if (menu->loseMenu && menu->loseMenu->ActiveInHierarchy())
            run.result = "lose";
    }
    const int enemies = static_cast<int>(scene.CountActive(ClassOf<Enemy>()));
    _peakEnemies = std::max(_peakEnemies, enemies);
    if (_keepSamples && static_cast<float>(run.gameSeconds) >= _nextSample) {
        run.samples.push_back({static_cast<float>(run.gameSeconds), PlayerHealth::health, enemies, run.playerLevel});
        // Advances by a fixed step, not from the current time, so the spacing does not drift. At
        // most one sample is taken per frame; after a long frame the following ones catch up.
        _nextSample += kSampleEvery;
    }
}

void RunRecorder::AfterFrame(double frameMilliseconds) {
    ++_frames;
    _frameTimes.Add(frameMilliseconds);
    // Compares the count of loads, not the level's index, so that playing the same level again
    // also starts a new run.
    if (_engine.LevelLoadCount() != _loadsSeen) {
        _loadsSeen = _engine.LevelLoadCount();
        EndRun();
        if (IsPlayable(_engine.LevelIndex()))
            StartRun();
    }
    const Clock::time_point now = Clock::now();
    // Must follow StartRun, which takes the previous frame's end as the run's wall-clock start.
    _lastFrameEnd = now;
    if (!_inRun)
        return;
    ++_current.frames;
    _runFrameTimes.Add(frameMilliseconds);
    _current.wallSeconds = std::chrono::duration<double>(now - _runStartWall).count();
    Observe();
    // Unscaled time also passes while the game is paused, so a run stuck in a menu reaches the
    // limit. A limit of 0 turns this off, and a run that already has a win or loss is left alone.
    const double unscaled = _engine.GetTime().unscaledTime - _runStartUnscaled;
    if (_maxRunSeconds > 0.0f && unscaled > _maxRunSeconds && _current.result == "unfinished") {
        // A run that never ended (or a bot stuck in a menu): close it and play the level again.
        const int level = _current.level;
        EndRun();
        _engine.RequestLevel(level);
    }
}

// A dropped run never reaches the finished list, so neither the report nor the plot shows it.
void RunRecorder::Finish(bool keepRunUnderWay) {
    if (keepRunUnderWay)
        EndRun();
    _inRun = false;
}

std::string RunRecorder::ReportJson(std::uint64_t seed, const std::string &version,
                                    const std::string &contentHash) const {
    std::string out = "{\"seed\":" + std::to_string(seed) + ", \"version\":" + JsonString(version) +
                      ", \"content_hash\":" + JsonString(contentHash) + ", \"runs\":[";
    char buffer[256];
    for (std::size_t i = 0; i < _runs.size(); ++i) {
        const RunRecord &r = _runs[i];
        // snprintf cuts what does not fit the buffer, so each record goes out in short pieces. The
        // result needs no escaping: it is only ever "unfinished", "win" or "lose".
        std::snprintf(buffer, sizeof buffer,
                      "%s{\"level\":%d, \"result\":\"%s\", \"kills\":%d, \"run_money\":%d, "
                      "\"money_spent_in_shop\":%d, \"stored_money_after\":%d, \"level_to_load_after\":%d, ",
                      i ? ", " : "", r.level, r.result.c_str(), r.kills, r.runMoney, r.moneySpentInShop,
                      r.storedMoneyAfter, r.levelToLoadAfter);
        out += buffer;
        std::snprintf(buffer, sizeof buffer, "\"player_level\":%d, \"boss_spawned\":%s, \"game_seconds\":%.3f, ",
                      r.playerLevel, r.bossSpawned ? "true" : "false", r.gameSeconds);
        out += buffer;
        // The wall-clock figures come last but one, each followed by ", ", so that comparisons can cut them alike.
        std::snprintf(buffer, sizeof buffer,
                      "\"frames\":%lld, \"ended_at_frame\":%lld, \"wall_seconds\":%.3f, \"sim_ms_median\":%.4f, ",
                      static_cast<long long>(r.frames), static_cast<long long>(r.endedAtFrame), r.wallSeconds,
                      r.simMsMedian);
        out += buffer;
        out += "\"upgrades\":{";
        for (int u = 0; u < 7; ++u)
            out += std::string(u ? ", " : "") + "\"" + kUpgradeNames[u] + "\":" + std::to_string(r.upgrades[u]);
        out += "}";
        // The key is left out when no boss came, so the -1 placeholder never reaches the report.
        if (r.bossSpawned) {
            std::snprintf(buffer, sizeof buffer, ", \"boss_seconds\":%.3f", r.bossSeconds);
            out += buffer;
        }
        out += "}";
    }
    // These totals cover all frames, including those outside any run, so they can exceed the sum
    // of the runs' own.
    std::snprintf(buffer, sizeof buffer,
                  "], \"frames\":%lld, \"sim_ms_median\":%.4f, \"sim_ms_p95\":%.4f, \"peak_enemies\":%d}\n",
                  static_cast<long long>(_frames), _frameTimes.Percentile(0.5), _frameTimes.Percentile(0.95),
                  _peakEnemies);
    out += buffer;
    return out;
}

// Without keepSamples the runs hold no samples, and their panels say so.
Result<void> RunRecorder::WriteTimeline(const std::string &path) const {
    return TimelinePlot::Write(_runs, path);
}
