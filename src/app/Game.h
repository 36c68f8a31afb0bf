#pragma once
// Puts the engine together for one run of the program: content, store, random source, sound, physics, UI and
// drawing, then drives frames until the game ends.

#include "app/Options.h"
#include "platform/audio/Audio.h"
#include "platform/core/Content.h"
#include "platform/core/Engine.h"
#include "platform/store/Store.h"

#include <memory>

class Game : private platform::FrameHooks {
public:
    explicit Game(const Options& options);
    ~Game() override;

    // Opens the store and checks the content. The exit status when it fails: 1 for the store, 2 for content.
    int Start();
    // Runs until the end; returns the exit status.
    int Run();

    platform::Engine& GetEngine() { return _engine; }

private:
    void EndOfFrame() override;
    int RunHeadless();
    void PrintSummary() const;

    Options _options;
    platform::Engine _engine;
    platform::ContentLibrary _content;
    platform::SeededRandom _random;
    std::unique_ptr<platform::Store> _store;
    std::unique_ptr<platform::Audio> _audio;
    bool _storeFailing = false;
};
