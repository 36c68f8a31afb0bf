#pragma once
// The one headless fixture for game tests: the engine as platform/runtime puts it together, with Bullet physics,
// silent audio and the UI system, on a scripted random source, a save store in a temporary folder and a small
// content folder that each test fills; a captured log. Frames run at a fixed 1/60 s.
//
//   struct MyTest : GameFixture {};
//   TEST_F(MyTest, Something) {
//       WriteContent("levels/1.json", R"({"objects": [...]})");
//       LoadLevel(1);
//       Press({100, 100}); DragTo({200, 100}); RunFrames(10); Release();
//   }

#include "platform/content/ContentLibrary.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/physics/BulletPhysicsWorld.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/runtime/Runtime.h"
#include "platform/store/Store.h"
#include "platform/ui/UiSystem.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

class GameFixture : public ::testing::Test {
public:
    static constexpr float kFrame = 1.0f / 60.0f;

protected:
    GameFixture() : _folder(MakeFolder()), content((_folder / "content").string()) {
        std::filesystem::create_directories(_folder / "content" / "levels");
        std::filesystem::create_directories(_folder / "content" / "templates");
        OpenStore();
        Launch(LaunchOptions());
    }

    ~GameFixture() override {
        engine = nullptr;
        ui = nullptr;
        runtime.reset();
        store.reset();
        std::error_code ignored;
        std::filesystem::remove_all(_folder, ignored);
    }

    // Content -------------------------------------------------------------------------------------------------------
    void WriteContent(const std::string &relative, const std::string &text) const {
        const auto path = _folder / "content" / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // Copies a folder of test data (e.g. GAME_TEST_DATA "/player") into the content folder.
    void UseContentFrom(const std::string &folder) const {
        std::filesystem::copy(folder, _folder / "content",
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
    }
    std::string ContentFolder() const { return (_folder / "content").string(); }

    // Loads a level the way the game does (at the start of the next frame) and runs that frame. Fails the test
    // with the loader's message when the level is refused.
    void LoadLevel(int index, float frameTime = kFrame) {
        UseLayersOfContent();
        engine->RequestLevel(index);
        engine->RunFrame(frameTime);
        ASSERT_EQ(engine->LoadFault(), nullptr) << engine->LoadFault()->message;
    }

    // The collision layers of content/physics.json (one "Default" layer without it), as the game sets them.
    void UseLayersOfContent() {
        platform::Result<platform::PhysicsLayers> layers = platform::LoadPhysicsLayers(content);
        ASSERT_TRUE(layers) << layers.Fault().message;
        runtime->Physics()->SetLayers(std::move(*layers));
    }

    // The engine -----------------------------------------------------------------------------------------------------
    // What the fixture puts together: its content library, its store and its scripted random source, Bullet physics
    // with the content's layers, silent audio with the content's sounds, and the UI. Nothing is drawn.
    platform::RuntimeOptions LaunchOptions() {
        platform::RuntimeOptions options;
        options.content = &content;
        options.store = platform::RuntimeStore::Given;
        options.givenStore = store.get();
        options.random = &random;
        return options;
    }
    // Puts the engine together again, as a new launch of the game does: the old one goes first, then the new one
    // reads the content folder as it stands. Templates belong to the old scene, so the library forgets them.
    void Launch(const platform::RuntimeOptions &options) {
        engine = nullptr;
        ui = nullptr;
        runtime.reset();
        content.ForgetTemplates();
        platform::Runtime::Assembly assembled = platform::Runtime::Assemble(options);
        if (!assembled.runtime) {
            ADD_FAILURE() << assembled.fault.message;
            return;
        }
        runtime = std::move(assembled.runtime);
        engine = &runtime->GetEngine();
        ui = runtime->Ui();
    }

    // Frames -------------------------------------------------------------------------------------------------------
    void RunFrames(int count, float frameTime = kFrame) {
        for (int i = 0; i < count; ++i)
            engine->RunFrame(frameTime);
    }
    void RunSeconds(float seconds, float frameTime = kFrame) {
        RunFrames(static_cast<int>(seconds / frameTime + 0.5f), frameTime);
    }

    // The pointer, as a finger would move it (screen pixels, origin bottom-left); delivered at the next frame.
    void Press(platform::Vec2 at) { ui->Input().Down(platform::PointerInput::kMouse, at); }
    void DragTo(platform::Vec2 at) { ui->Input().Move(platform::PointerInput::kMouse, at); }
    void Release(platform::Vec2 at) { ui->Input().Up(platform::PointerInput::kMouse, at); }
    void Tap(platform::Vec2 at) {
        Press(at);
        Release(at);
        RunFrames(1);
    }

    // The save file: closes and opens it again, as a new launch of the game would.
    void ReopenStore() {
        engine->SetStore(nullptr);
        store.reset();
        OpenStore();
        if (store)
            runtime->UseStore(*store);
    }
    std::string StorePath() const { return (_folder / "save.db").string(); }

    platform::Scene &scene() { return engine->GetScene(); }

    platform::LogCapture log;
    platform::ScriptedRandom random;

private:
    static std::filesystem::path MakeFolder() {
        const auto *info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        for (char &c : name)
            if (c == '/')
                c = '_';
        auto folder =
            std::filesystem::temp_directory_path() / ("game-fixture-" + name + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        return folder;
    }
    void OpenStore() {
        auto opened = platform::Store::Open(StorePath());
        if (!opened) {
            ADD_FAILURE() << opened.Fault().message;
            return;
        }
        store = std::move(*opened);
    }

    std::filesystem::path _folder;

protected:
    platform::ContentLibrary content;
    std::unique_ptr<platform::Store> store;
    std::unique_ptr<platform::Runtime> runtime;
    // The runtime's engine and UI, set again at every launch.
    platform::Engine *engine = nullptr;
    platform::UiSystem *ui = nullptr;
};
