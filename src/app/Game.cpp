#include "app/Game.h"

#include "platform/audio/SilentAudio.h"
#include "platform/core/Log.h"

#include <cstdio>

using namespace platform;

Game::Game(const Options& options)
    : _options(options), _content(options.contentDir), _random(options.seed) {}

Game::~Game() { _engine.RemoveHooks(*this); }

int Game::Start() {
    if (_options.verbose)
        Log::SetMinimumLevel(LogLevel::Debug);
    const std::string storePath = _options.storePath.empty() ? Store::DefaultPath() : _options.storePath;
    Result<std::unique_ptr<Store>> store = Store::Open(storePath);
    if (!store) {
        Log::Error("store", store.Fault().message);
        return 1;
    }
    _store = std::move(*store);
    if (!_content.HasLevel(_options.level)) {
        Log::Error("content", "levels/" + std::to_string(_options.level) + ".json: no such level in " +
                                  _options.contentDir);
        return 2;
    }
    _audio = std::make_unique<SilentAudio>();
    _engine.SetRandom(_random);
    _engine.SetStore(_store.get());
    _engine.SetAudio(_audio.get());
    _engine.SetContent(&_content);
    _engine.AddHooks(*this);
    _engine.RequestLevel(_options.level);
    return 0;
}

void Game::EndOfFrame() {
    Result<void> committed = _store->Commit();
    if (!committed && !_storeFailing)
        Log::Error("store", committed.Fault().message + " (will retry every frame)");
    _storeFailing = !committed;
}

int Game::Run() { return RunHeadless(); }

int Game::RunHeadless() {
    constexpr float kFrame = 1.0f / 60.0f;
    int frames = 0;
    while (!_engine.QuitRequested() && (_options.frames < 0 || frames < _options.frames)) {
        _engine.RunFrame(kFrame);
        ++frames;
    }
    if (_engine.LoadFault())
        return 2;
    PrintSummary();
    return 0;
}

void Game::PrintSummary() const {
    const Time& time = _engine.GetTime();
    std::printf("level %d: %lld frames, %.2f s of game time, %zu objects, %zu routines\n", _engine.LevelIndex(),
                static_cast<long long>(time.frameCount), time.gameTime, _engine.GetScene().ObjectCount(),
                _engine.RoutineCount());
}
