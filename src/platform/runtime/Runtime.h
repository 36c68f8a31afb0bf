#pragma once
// The one place the engine is put together, for the game, the benches, the web page, the tools and the tests.
// Assemble builds, in this order: the content library, the save store, the random source, the engine, the physics
// world with the content's collision layers, the audio with the content's sounds, the caller's frame hooks, the
// store's commit hook, the UI system and the scene view. Drawing comes after, once the caller has chosen it: into a
// window it opened, or off-screen. RuntimeOptions chooses each part.
//
// The runtime owns what it built and tears it down in the order the parts lean on each other: the scene view and
// the UI before the engine whose hooks they are, the engine (and with it the scene, whose objects still reach the
// audio and the store as they go) before the renderer and the window, then the commit hook, the audio, the store,
// the random source and the content.
//
//   RuntimeOptions options;
//   options.contentFolder = "content";
//   options.store = RuntimeStore::File;
//   options.storePath = Store::DefaultPath();
//   Runtime::Assembly assembled = Runtime::Assemble(options);
//   if (!assembled.runtime) {
//       Log::Error(assembled.fault.Tag(), assembled.fault.message);
//       return assembled.fault.ExitStatus();
//   }

#include "platform/core/Result.h"
#include "platform/runtime/RuntimeFault.h"
#include "platform/runtime/RuntimeOptions.h"

#include <memory>
#include <string>

namespace platform {

class Audio;
class Vibration;
class BulletPhysicsWorld;
class CameraCulling;
class ContentLibrary;
class Engine;
class Random;
class Renderer;
class SceneView;
class Store;
class StoreCommitHook;
class UiSystem;
class Window;

class Runtime {
    struct PrivateTag {
        explicit PrivateTag() = default;
    };

public:
    // What Assemble gives: the runtime, or no runtime and the fault of the part that refused. Nothing of a refused
    // assembly stays open.
    struct Assembly {
        std::unique_ptr<Runtime> runtime;
        RuntimeFault fault;
    };

    [[nodiscard]] static Assembly Assemble(const RuntimeOptions &options);

    explicit Runtime(PrivateTag);
    ~Runtime();
    Runtime(const Runtime &) = delete;
    Runtime &operator=(const Runtime &) = delete;

    // Drawing into a window the caller opened; the runtime keeps the window, and closes it when it has no usable GL
    // context (the fault says why).
    [[nodiscard]] Result<void> DrawInto(Window window);
    // Drawing off-screen at this size, on a headless GL context.
    [[nodiscard]] Result<void> DrawHeadless(int width, int height);

    // The engine and the commit hook move to another store: a given save that the caller closed and opened again.
    void UseStore(Store &store);

    Engine &GetEngine() { return *_engine; }
    const Engine &GetEngine() const { return *_engine; }
    ContentLibrary &Content() { return *_content; }
    Random &GetRandom() { return *_random; }
    // Each of these is null where the options left its part out (or, for the last three, before drawing started).
    Store *GetStore() const { return _store; }
    Audio *GetAudio() const { return _audio.get(); }
    Vibration *GetVibration() const { return _vibration.get(); }
    BulletPhysicsWorld *Physics() const;
    UiSystem *Ui() const { return _ui.get(); }
    SceneView *View() const { return _view.get(); }
    Renderer *GetRenderer() const { return _renderer.get(); }
    Window *GetWindow() const { return _window.get(); }

private:
    [[nodiscard]] Result<void> OpenContent(const RuntimeOptions &options);
    [[nodiscard]] Result<void> OpenStore(const RuntimeOptions &options);
    [[nodiscard]] Result<void> StartPhysics(const RuntimeOptions &options);
    [[nodiscard]] Result<void> StartAudio(const RuntimeOptions &options);
    void WireEngine(const RuntimeOptions &options);
    void UseRenderer(std::unique_ptr<Renderer> renderer);

    std::unique_ptr<ContentLibrary> _ownContent;
    ContentLibrary *_content = nullptr;
    std::unique_ptr<Store> _ownStore;
    Store *_store = nullptr;
    // Removed with the runtime (RuntimeStore::Temporary); empty otherwise.
    std::string _temporaryStorePath;
    std::unique_ptr<Random> _ownRandom;
    Random *_random = nullptr;
    std::unique_ptr<Audio> _audio;
    std::unique_ptr<Vibration> _vibration;
    std::unique_ptr<Engine> _engine;
    std::unique_ptr<StoreCommitHook> _commit;
    std::unique_ptr<CameraCulling> _culling;
    std::unique_ptr<UiSystem> _ui;
    std::unique_ptr<SceneView> _view;
    std::unique_ptr<Window> _window;
    std::unique_ptr<Renderer> _renderer;
};

} // namespace platform
