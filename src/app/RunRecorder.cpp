#include "app/RunRecorder.h"

#include "enemies/Boss.h"
#include "enemies/Enemy.h"
#include "meta/GameOverMenu.h"
#include "meta/Money.h"
#include "platform/store/Store.h"
#include "player/PlayerHealth.h"
#include "progression/PlayerProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stb/stb_image_write.h>

using namespace platform;

namespace {

constexpr float kSampleEvery = 0.5f;
const char *const kUpgradeNames[7] = {"damage", "attack_speed", "move_speed", "extra_bullet",
                                      "meteor", "dinosaur",     "health"};

bool IsPlayable(int level) {
    return level >= 1 && level <= 3;
}

} // namespace

RunRecorder::RunRecorder(Engine &engine, float maxRunSeconds, bool keepSamples)
    : _engine(engine), _maxRunSeconds(maxRunSeconds), _keepSamples(keepSamples) {}

void RunRecorder::StartRun() {
    _inRun = true;
    _current = RunRecord{};
    _current.level = _engine.LevelIndex();
    _runStartGame = _engine.GetTime().gameTime;
    _runStartUnscaled = _engine.GetTime().unscaledTime;
    _lastMoney = Money::_money;
    _nextSample = 0.0f;
}

void RunRecorder::EndRun() {
    if (!_inRun)
        return;
    if (Store *store = _engine.GetStore()) {
        _current.storedMoneyAfter = store->GetInt("Money");
        _current.levelToLoadAfter = store->GetInt("LevelToLoad");
    }
    _runs.push_back(std::move(_current));
    _current = RunRecord{};
    _inRun = false;
}

void RunRecorder::Observe() {
    Scene &scene = _engine.GetScene();
    RunRecord &run = _current;
    run.gameSeconds = _engine.GetTime().gameTime - _runStartGame;
    // Read while the run's level is loaded: the next level's results screen resets the tally at its creation.
    run.kills = GameOverMenu::_kills;
    run.runMoney = GameOverMenu::_money;
    if (Money::_money < _lastMoney)
        run.moneySpentInShop += _lastMoney - Money::_money;
    _lastMoney = Money::_money;
    if (!run.bossSpawned && scene.FindSingle<Boss>()) {
        run.bossSpawned = true;
        run.bossSeconds = run.gameSeconds;
    }
    if (const PlayerProgress *progress = scene.FindSingle<PlayerProgress>()) {
        run.playerLevel = progress->Level();
        for (int i = 0; i < 7; ++i)
            run.upgrades[i] = progress->UpgradeCount(i);
    }
    if (const GameOverMenu *menu = scene.FindSingle<GameOverMenu>()) {
        if (menu->winMenu && menu->winMenu->ActiveInHierarchy())
            run.result = "win";
        else if (menu->loseMenu && menu->loseMenu->ActiveInHierarchy())
            run.result = "lose";
    }
    const int enemies = static_cast<int>(scene.CountActive(ClassOf<Enemy>()));
    _peakEnemies = std::max(_peakEnemies, enemies);
    if (_keepSamples && static_cast<float>(run.gameSeconds) >= _nextSample) {
        run.samples.push_back({static_cast<float>(run.gameSeconds), PlayerHealth::health, enemies, run.playerLevel});
        _nextSample += kSampleEvery;
    }
}

void RunRecorder::AfterFrame(double frameMilliseconds) {
    ++_frames;
    _frameTimes.Add(frameMilliseconds);
    if (_engine.LevelLoadCount() != _loadsSeen) {
        _loadsSeen = _engine.LevelLoadCount();
        EndRun();
        if (IsPlayable(_engine.LevelIndex()))
            StartRun();
    }
    if (!_inRun)
        return;
    Observe();
    const double unscaled = _engine.GetTime().unscaledTime - _runStartUnscaled;
    if (_maxRunSeconds > 0.0f && unscaled > _maxRunSeconds && _current.result == "unfinished") {
        // A run that never ended (or a bot stuck in a menu): close it and play the level again.
        const int level = _current.level;
        EndRun();
        _engine.RequestLevel(level);
    }
}

void RunRecorder::Finish(bool keepRunUnderWay) {
    if (keepRunUnderWay)
        EndRun();
    _inRun = false;
}

std::string RunRecorder::ReportJson(std::uint64_t seed) const {
    std::string out = "{\"seed\":" + std::to_string(seed) + ", \"runs\":[";
    char buffer[256];
    for (std::size_t i = 0; i < _runs.size(); ++i) {
        const RunRecord &r = _runs[i];
        std::snprintf(buffer, sizeof buffer,
                      "%s{\"level\":%d, \"result\":\"%s\", \"kills\":%d, \"run_money\":%d, "
                      "\"money_spent_in_shop\":%d, \"stored_money_after\":%d, \"level_to_load_after\":%d, ",
                      i ? ", " : "", r.level, r.result.c_str(), r.kills, r.runMoney, r.moneySpentInShop,
                      r.storedMoneyAfter, r.levelToLoadAfter);
        out += buffer;
        std::snprintf(buffer, sizeof buffer, "\"player_level\":%d, \"boss_spawned\":%s, \"game_seconds\":%.3f, ",
                      r.playerLevel, r.bossSpawned ? "true" : "false", r.gameSeconds);
        out += buffer;
        out += "\"upgrades\":{";
        for (int u = 0; u < 7; ++u)
            out += std::string(u ? ", " : "") + "\"" + kUpgradeNames[u] + "\":" + std::to_string(r.upgrades[u]);
        out += "}";
        if (r.bossSpawned) {
            std::snprintf(buffer, sizeof buffer, ", \"boss_seconds\":%.3f", r.bossSeconds);
            out += buffer;
        }
        out += "}";
    }
    std::snprintf(buffer, sizeof buffer,
                  "], \"frames\":%lld, \"sim_ms_median\":%.4f, \"sim_ms_p95\":%.4f, \"peak_enemies\":%d}\n",
                  static_cast<long long>(_frames), _frameTimes.Percentile(0.5), _frameTimes.Percentile(0.95),
                  _peakEnemies);
    out += buffer;
    return out;
}

Result<void> RunRecorder::WriteTimeline(const std::string &path) const {
    // One panel per run, stacked; three lines each: health (red), enemies (orange), player level (blue).
    constexpr int kWidth = 900, kPanel = 220, kMargin = 20;
    const int runs = std::max<int>(1, static_cast<int>(_runs.size()));
    const int height = runs * kPanel;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(kWidth) * height * 3, 255);
    auto plot = [&](int x, int y, unsigned char r, unsigned char g, unsigned char b) {
        if (x < 0 || y < 0 || x >= kWidth || y >= height)
            return;
        unsigned char *p = &pixels[(static_cast<std::size_t>(y) * kWidth + x) * 3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
    };
    for (std::size_t i = 0; i < _runs.size(); ++i) {
        const RunRecord &run = _runs[i];
        const int top = static_cast<int>(i) * kPanel;
        for (int x = 0; x < kWidth; ++x)
            plot(x, top + kPanel - 1, 200, 200, 200);
        if (run.samples.empty())
            continue;
        float maxTime = 1.0f, maxHealth = 1.0f, maxEnemies = 1.0f, maxLevel = 1.0f;
        for (const RunSample &s : run.samples) {
            maxTime = std::max(maxTime, s.gameSeconds);
            maxHealth = std::max(maxHealth, s.health);
            maxEnemies = std::max(maxEnemies, static_cast<float>(s.enemies));
            maxLevel = std::max(maxLevel, static_cast<float>(s.playerLevel));
        }
        auto line = [&](auto value, float maxValue, unsigned char r, unsigned char g, unsigned char b) {
            int lastX = -1, lastY = -1;
            for (const RunSample &s : run.samples) {
                const int x = kMargin + static_cast<int>((kWidth - 2 * kMargin) * s.gameSeconds / maxTime);
                const float v = std::clamp(value(s) / maxValue, 0.0f, 1.0f);
                const int y = top + kPanel - kMargin - static_cast<int>((kPanel - 2 * kMargin) * v);
                if (lastX >= 0) {
                    const int steps = std::max(std::abs(x - lastX), std::abs(y - lastY)) + 1;
                    for (int k = 0; k <= steps; ++k)
                        for (int t = 0; t < 2; ++t)
                            plot(lastX + (x - lastX) * k / steps, lastY + (y - lastY) * k / steps + t, r, g, b);
                }
                lastX = x;
                lastY = y;
            }
        };
        line([](const RunSample &s) { return s.health; }, maxHealth, 220, 40, 40);
        line([](const RunSample &s) { return static_cast<float>(s.enemies); }, maxEnemies, 240, 150, 20);
        line([](const RunSample &s) { return static_cast<float>(s.playerLevel); }, maxLevel, 40, 90, 220);
        // Results: a green bar for a win, red for a loss, grey for unfinished.
        const bool win = run.result == "win", lose = run.result == "lose";
        for (int y = top + 4; y < top + 14; ++y)
            for (int x = 4; x < 14; ++x)
                plot(x, y, win ? 40 : lose ? 220 : 150, win ? 180 : lose ? 40 : 150, win ? 60 : lose ? 40 : 150);
    }
    if (!stbi_write_png(path.c_str(), kWidth, height, 3, pixels.data(), kWidth * 3))
        return Error{path + ": cannot write the timeline"};
    return Success();
}
