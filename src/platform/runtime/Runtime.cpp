/*
 * Assembles a running platform from options and takes it apart again. Assemble opens content and
 * store, picks the random source, creates the engine, starts physics and audio, and finally wires
 * everything together; the first failure ends it with a fault. Several parts can be lent by the
 * caller or made here: the plain pointer is what the code uses, and the matching `_own` member is
 * set only when the runtime owns the part. A renderer is attached later, through DrawInto or
 * DrawHeadless.
 */
#include "platform/runtime/Runtime.h"

#include "platform/audio/Audio.h"
#include "platform/audio/SilentAudio.h"
#include "platform/audio/SoundLibrary.h"
#include "platform/content/ContentLibrary.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/gl/Renderer.h"
#include "platform/graphics/SceneView.h"
#include "platform/physics/BulletPhysicsWorld.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/runtime/CameraCulling.h"
#include "platform/services/NullVibration.h"
#include "platform/services/Vibration.h"
#include "platform/store/Store.h"
#include "platform/store/StoreCommitHook.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/Window.h"

#include <filesystem>
#include <system_error>
#include <utility>

namespace platform {

// The order matters: physics needs the engine and the content, and audio reads its sound list from
// the content. On failure the half-built runtime is destroyed on return, which also removes a
// temporary store already opened.
Runtime::Assembly Runtime::Assemble(const RuntimeOptions &options) {
    auto runtime = std::make_unique<Runtime>(PrivateTag{});
    if (Result<void> content = runtime->OpenContent(options); !content)
        return {nullptr, {RuntimeFault::Part::Content, content.Fault().message}};
    if (Result<void> store = runtime->OpenStore(options); !store)
        return {nullptr, {RuntimeFault::Part::Store, store.Fault().message}};
    // A random source from the caller is borrowed, so it must outlive the runtime, and the seed is
    // then unused.
    if (options.random) {
        runtime->_random = options.random;
    } else {
        runtime->_ownRandom = std::make_unique<SeededRandom>(options.seed);
        runtime->_random = runtime->_ownRandom.get();
    }
    runtime->_engine = std::make_unique<Engine>();
    // Physics and audio faults are reported as content faults because what can fail in them is
    // loading their content files.
    if (Result<void> physics = runtime->StartPhysics(options); !physics)
        return {nullptr, {RuntimeFault::Part::Content, physics.Fault().message}};
    if (Result<void> audio = runtime->StartAudio(options); !audio)
        return {nullptr, {RuntimeFault::Part::Content, audio.Fault().message}};
    runtime->WireEngine(options);
    return {std::move(runtime), {}};
}

Runtime::Runtime(PrivateTag) {}

// Users go before what they use: the view before the UI and engine, the engine before the hooks,
// store, audio and vibration it holds by pointer, and the renderer before its window. Parts never
// made are null, and resetting them does nothing.
Runtime::~Runtime() {
    _view.reset();
    _ui.reset();
    _engine.reset();
    _renderer.reset();
    _window.reset();
    _culling.reset();
    _commit.reset();
    _audio.reset();
    _vibration.reset();
    _ownStore.reset();
    // The store has been closed by now, so its file can go. A failed removal is ignored, as a
    // destructor has nobody to report it to.
    if (!_temporaryStorePath.empty()) {
        std::error_code ignored;
        std::filesystem::remove(_temporaryStorePath, ignored);
    }
}

Result<void> Runtime::OpenContent(const RuntimeOptions &options) {
    if (options.content) {
        _content = options.content;
    } else {
        _ownContent = std::make_unique<ContentLibrary>(options.contentFolder);
        _content = _ownContent.get();
    }
    // The folder and level are checked only if a first level is asked for; a missing level 3 is
    // reported as levels/3.json.
    if (!options.firstLevel)
        return Success();
    if (!std::filesystem::is_directory(_content->Folder()))
        return Error{_content->Folder() + ": no such content folder"};
    if (!_content->HasLevel(*options.firstLevel))
        return Error{"levels/" + std::to_string(*options.firstLevel) + ".json: no such level in " + _content->Folder()};
    return Success();
}

Result<void> Runtime::OpenStore(const RuntimeOptions &options) {
    switch (options.store) {
    case RuntimeStore::None:
        return Success();
    case RuntimeStore::Given:
        _store = options.givenStore;
        return Success();
    case RuntimeStore::File:
    case RuntimeStore::Temporary:
        break;
    }
    Result<std::unique_ptr<Store>> opened = Store::Open(options.storePath);
    if (!opened)
        return opened.Fault();
    _ownStore = std::move(*opened);
    _store = _ownStore.get();
    // Noted only after a successful open, so a failed one leaves the file at that path alone.
    if (options.store == RuntimeStore::Temporary)
        _temporaryStorePath = options.storePath;
    return Success();
}

Result<void> Runtime::StartPhysics(const RuntimeOptions &options) {
    if (!options.physics)
        return Success();
    auto physics = std::make_unique<BulletPhysicsWorld>(options.physicsSettings);
    // The layer table comes from the content, and physics reaches the engine only once it has
    // loaded.
    Result<PhysicsLayers> layers = LoadPhysicsLayers(*_content);
    if (!layers)
        return layers.Fault();
    physics->SetLayers(std::move(*layers));
    _engine->SetPhysics(std::move(physics));
    return Success();
}

Result<void> Runtime::StartAudio(const RuntimeOptions &options) {
    switch (options.audio) {
    case RuntimeAudio::None:
        return Success();
    case RuntimeAudio::Silent:
        _audio = std::make_unique<SilentAudio>();
        break;
    case RuntimeAudio::Device:
        _audio = OpenAudioOrSilent(false);
        break;
    }
    // Sounds are optional: content without sounds.json still succeeds, but a list that is there
    // and fails to load is a fault. The None case has returned above, so `_audio` is set here.
    if (!options.sounds || !_content->ReadFile("sounds.json"))
        return Success();
    return LoadSoundLibrary(*_content, *_audio);
}

void Runtime::WireEngine(const RuntimeOptions &options) {
    for (FrameHooks *hooks : options.hooks)
        _engine->AddHooks(*hooks);
    _engine->SetRandom(*_random);
    _engine->SetStore(_store);
    _engine->SetAudio(_audio.get());
    if (options.deviceVibration)
        _vibration = OpenVibration();
    else
        _vibration = std::make_unique<NullVibration>();
    _engine->SetVibration(_vibration.get());
    UseContent(*_engine, *_content);
    if (_store) {
        _commit = std::make_unique<StoreCommitHook>(*_store);
        _engine->AddHooks(*_commit);
    }
    // Without the UI there is neither camera culling nor a scene view, even if `sceneView` is set.
    if (!options.ui)
        return;
    _ui = std::make_unique<UiSystem>(*_engine);
    // The camera's frustum needs the screen's shape, which the UI system keeps.
    _culling = std::make_unique<CameraCulling>(*_engine);
    _engine->AddHooks(*_culling);
    if (options.sceneView)
        _view = std::make_unique<SceneView>(*_engine, *_ui, *_content);
}

Result<void> Runtime::DrawInto(Window window) {
    // The window moves to the heap first, so its address stays the same when ownership passes to
    // `_window`. If the renderer fails, the members are untouched, but the window passed in is
    // gone.
    auto opened = std::make_unique<Window>(std::move(window));
    Result<Renderer> renderer = CreateRenderer(*opened);
    if (!renderer)
        return renderer.Fault();
    _window = std::move(opened);
    UseRenderer(std::make_unique<Renderer>(std::move(*renderer)));
    return Success();
}

Result<void> Runtime::DrawHeadless(int width, int height) {
    Result<Renderer> renderer = Renderer::CreateHeadless(width, height);
    if (!renderer)
        return renderer.Fault();
    UseRenderer(std::make_unique<Renderer>(std::move(*renderer)));
    return Success();
}

void Runtime::UseRenderer(std::unique_ptr<Renderer> renderer) {
    _renderer = std::move(renderer);
    if (_view)
        _view->SetRenderer(_renderer.get());
}

// Engine and commit hook switch together, or one would go on using the former store. The new store
// is borrowed; one the runtime opened itself stays open until destruction.
void Runtime::UseStore(Store &store) {
    _store = &store;
    _engine->SetStore(_store);
    if (_commit)
        _commit->SetStore(store);
}

// Null if the engine's physics is not a Bullet world, so callers must check.
BulletPhysicsWorld *Runtime::Physics() const {
    return dynamic_cast<BulletPhysicsWorld *>(&_engine->Physics());
}

} // namespace platform
