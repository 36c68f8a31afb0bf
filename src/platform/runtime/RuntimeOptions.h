#pragma once
// What Runtime::Assemble puts together, part by part. A part is either built from these options or the caller's
// own, which must then outlive the runtime. The defaults make a test's engine: Bullet physics, silent audio and the
// UI, with no save and nothing drawn.

#include "platform/physics/BulletPhysicsWorld.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class ContentLibrary;
class FrameHooks;
class Random;
class Store;

// Where the save comes from.
enum class RuntimeStore {
    None,      // no save: the engine has no store and nothing is committed
    File,      // the file at storePath, created if missing; it stays
    Temporary, // the file at storePath, removed with the runtime: a run that leaves no save behind (the crowd bench)
    Given,     // the caller's givenStore (a test's save, which it closes and opens again)
};

enum class RuntimeAudio {
    None,   // the engine has no audio: sounds go nowhere
    Silent, // plays nothing and records what would have been heard (headless runs, benches, tests)
    Device, // the sound device, or silence with one warning where there is none
};

struct RuntimeOptions {
    // The content folder, or the caller's library (a test that launches the engine again on one library, after
    // ForgetTemplates: templates belong to the scene they were made in).
    std::string contentFolder;
    ContentLibrary *content = nullptr;
    // The level the program starts on. When set, the folder must exist and hold it, checked before anything opens.
    std::optional<int> firstLevel;

    RuntimeStore store = RuntimeStore::None;
    std::string storePath;
    Store *givenStore = nullptr;

    // The game's random source: seeded with this, or the caller's own (a test's scripted values).
    std::uint64_t seed = 1;
    Random *random = nullptr;

    // Bullet with the content's collision layers (physics.json); without it the engine runs no physics at all.
    bool physics = true;
    PhysicsSettings physicsSettings;

    RuntimeAudio audio = RuntimeAudio::Silent;
    // The content's sounds.json, where it has one, loaded into the audio.
    bool sounds = true;
    // The platform's vibration motor (the browser's, in the web page); otherwise one that does nothing.
    bool deviceVibration = false;

    // The caller's own frame hooks (the app's services), registered ahead of the commit hook and the UI, so that
    // they see every frame step first.
    std::vector<FrameHooks *> hooks;

    bool ui = true;
    // The scene view (it needs the UI): it describes every frame, and draws once Runtime::DrawInto or DrawHeadless
    // gave it a renderer.
    bool sceneView = false;
};

} // namespace platform
