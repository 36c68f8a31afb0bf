// The composition root: what it refuses (with the program's exit status, and nothing left open), and how the parts
// it puts together reach the engine.

#include "platform/runtime/Runtime.h"

#include "platform/animation/AnimationController.h"
#include "platform/audio/Audio.h"
#include "platform/content/ContentLibrary.h"
#include "platform/core/Engine.h"
#include "platform/core/Random.h"
#include "platform/physics/BulletPhysicsWorld.h"
#include "platform/store/Store.h"
#include "platform/ui/UiSystem.h"
#include "support/TempContent.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

using namespace platform;

namespace {

// Enemy is told to ignore itself. The parts test looks the layer up by name and expects
// Collide(enemy, enemy) to be false, which shows that this file and not some default set was used.
constexpr const char *kLayers = R"({"layers": ["Default", "Enemy"], "ignore": [["Enemy", "Enemy"]]})";
constexpr const char *kSounds = R"({"shot": {"wave": "square", "duration": 0.1}})";

// Each test starts from a folder of good content: one empty level, the layers and the sounds. A
// refusal or a missing part can then come only from what the test itself changes. The folder is a
// member of the fixture, so it outlives every runtime a test assembles as a local.
class RuntimeTest : public ::testing::Test {
protected:
    RuntimeTest() {
        files.Write("levels/1.json", R"({"objects": []})");
        files.Write("physics.json", kLayers);
        files.Write("sounds.json", kSounds);
    }

    // The game's choice of parts, headless.
    RuntimeOptions GameOptions() const {
        RuntimeOptions options;
        options.contentFolder = files.Folder();
        options.firstLevel = 1;
        options.store = RuntimeStore::File;
        options.storePath = StorePath();
        return options;
    }
    // Nothing here creates the save subfolder, so opening this path has to make it. Tests also use
    // the path to see whether a save was left on disk.
    std::string StorePath() const { return files.Folder() + "/save/save.db"; }

    uitest::TempContent files;
};

// One row of options that Assemble must refuse. A row may carry two faults at once: the first two
// also have an unusable save path, and still expect the content fault, which pins down the order
// of the checks.
struct RefusalCase {
    const char *name;
    const char *file; // written over the good content ("" for none)
    const char *text;
    bool folderMissing;
    int firstLevel;
    // Points the save path at the content folder itself, which exists but can't be opened as a
    // save.
    bool storeIsAFolder;
    RuntimeFault::Part part;
    int exitStatus;
    const char *message; // a part of the message; {folder} stands for the content folder
};

// The content is checked before the save opens, and the save before the content's layers and sounds are read: the
// first fault found is the one reported.
const RefusalCase kRefusals[] = {
    {"MissingFolder", "", "", true, 1, true, RuntimeFault::Part::Content, 2, "{folder}/none: no such content folder"},
    {"MissingFirstLevel", "", "", false, 7, true, RuntimeFault::Part::Content, 2,
     "levels/7.json: no such level in {folder}"},
    {"StoreIsAFolder", "", "", false, 1, true, RuntimeFault::Part::Store, 1, "it is a folder"},
    {"BrokenLayers", "physics.json", "{\"layers\": 3}", false, 1, false, RuntimeFault::Part::Content, 2,
     "physics.json: "},
    {"BrokenSounds", "sounds.json", R"({"shot": {"duration": 12}})", false, 1, false, RuntimeFault::Part::Content, 2,
     "sounds.json: shot.duration"},
};

TEST_F(RuntimeTest, ARefusalNamesItsPartAndExitStatusAndLeavesNothingOpen) {
    for (const RefusalCase &c : kRefusals) {
        SCOPED_TRACE(c.name);
        // Fresh content for each row, so a broken physics.json or sounds.json written for one row
        // can't cause the refusal of the next.
        uitest::TempContent content;
        content.Write("levels/1.json", R"({"objects": []})");
        content.Write("physics.json", kLayers);
        content.Write("sounds.json", kSounds);
        if (*c.file)
            content.Write(c.file, c.text);
        RuntimeOptions options;
        options.contentFolder = c.folderMissing ? content.Folder() + "/none" : content.Folder();
        options.firstLevel = c.firstLevel;
        // A temporary save: a refusal after it opened must remove it again.
        options.store = RuntimeStore::Temporary;
        options.storePath = c.storeIsAFolder ? content.Folder() : content.Folder() + "/save.db";

        Runtime::Assembly assembled = Runtime::Assemble(options);

        ASSERT_EQ(assembled.runtime, nullptr);
        EXPECT_EQ(assembled.fault.part, c.part);
        EXPECT_EQ(assembled.fault.ExitStatus(), c.exitStatus);
        EXPECT_EQ(std::string(assembled.fault.Tag()), c.part == RuntimeFault::Part::Store ? "store" : "content");
        std::string expected = c.message;
        // The temporary folder's name is known only now, so it is filled in here. The 8 is the
        // length of "{folder}", and one replacement is enough because no row names the folder
        // twice.
        if (const auto at = expected.find("{folder}"); at != std::string::npos)
            expected.replace(at, 8, content.Folder());
        EXPECT_NE(assembled.fault.message.find(expected), std::string::npos) << assembled.fault.message;
        EXPECT_FALSE(Engine::Exists());
        // This matters for the BrokenLayers and BrokenSounds rows. Their save opens before the
        // layers or sounds are read, so the refusal has to close and remove a file that already
        // existed. The other rows use the folder as the save path and never name save.db.
        EXPECT_FALSE(std::filesystem::exists(content.Folder() + "/save.db"));
    }
}

TEST_F(RuntimeTest, TheGamesPartsReachTheEngineAndTheCallersHooksComeFirst) {
    // Registered before the commit hook: at the frame's end it still sees the frame's change uncommitted.
    struct CommitWatch final : FrameHooks {
        // Stays null until Assemble has made the store, and EndOfFrame follows it without a check,
        // so it must be set before the first RunFrame.
        Store *store = nullptr;
        // The -1 means that the hook never ran, which the test can tell from the 0 it expects.
        int commitsAtEndOfFrame = -1;
        void EndOfFrame() override { commitsAtEndOfFrame = store->CommitCount(); }
    } watch;
    RuntimeOptions options = GameOptions();
    // The watch is declared before the assembly and so destroyed after it, which keeps this
    // pointer good for the runtime's whole life.
    options.hooks = {&watch};
    Runtime::Assembly assembled = Runtime::Assemble(options);
    ASSERT_NE(assembled.runtime, nullptr) << assembled.fault.message;
    Runtime &runtime = *assembled.runtime;
    Engine &engine = runtime.GetEngine();

    // Checked before the comparison below, since two null stores would compare equal and prove
    // nothing. The audio check further down does the same.
    ASSERT_NE(runtime.GetStore(), nullptr);
    EXPECT_EQ(engine.GetStore(), runtime.GetStore());
    EXPECT_EQ(&engine.GetRandom(), &runtime.GetRandom());
    EXPECT_EQ(engine.Content(), &runtime.Content());
    ASSERT_NE(runtime.GetAudio(), nullptr);
    EXPECT_EQ(engine.GetAudio(), runtime.GetAudio());
    EXPECT_TRUE(runtime.GetAudio()->HasClip("shot")) << "the content's sounds were not loaded";
    ASSERT_NE(runtime.Physics(), nullptr);
    const int enemy = runtime.Physics()->Layers().Find("Enemy");
    ASSERT_GE(enemy, 0) << "the content's layers were not used";
    EXPECT_FALSE(runtime.Physics()->Layers().Collide(enemy, enemy));
    EXPECT_EQ(UiSystem::Current(), runtime.Ui());
    EXPECT_EQ(runtime.View(), nullptr);

    watch.store = runtime.GetStore();
    runtime.GetStore()->SetInt("Launches", 1);
    engine.RunFrame(1.0f / 60.0f);
    // Zero commits says two things: the caller's hook ran, as the value is no longer -1, and it
    // ran before the store's own hook. One commit after the same frame shows that the store's hook
    // followed.
    EXPECT_EQ(watch.commitsAtEndOfFrame, 0);
    EXPECT_EQ(runtime.GetStore()->CommitCount(), 1) << "the store's commit hook did not run";
}

TEST_F(RuntimeTest, TheCallersPartsAreUsedAndOutliveIt) {
    // Both stores, the random source and the content are declared outside the inner block, so they
    // outlive the runtime. The options take plain pointers to them, and the caller stays the
    // owner.
    auto given = Store::Open(StorePath());
    ASSERT_TRUE(given) << given.Fault().message;
    auto reopened = Store::Open(files.Folder() + "/other.db");
    ASSERT_TRUE(reopened) << reopened.Fault().message;
    ScriptedRandom random;
    // The scripted source hands out this 4 for the engine's Range(0, 10) below. Getting exactly 4
    // shows that the engine draws from the caller's source.
    random.PushInt(4);
    ContentLibrary content(files.Folder());
    RuntimeOptions options;
    options.content = &content;
    options.store = RuntimeStore::Given;
    options.givenStore = given->get();
    options.random = &random;
    {
        Runtime::Assembly assembled = Runtime::Assemble(options);
        ASSERT_NE(assembled.runtime, nullptr) << assembled.fault.message;
        Runtime &runtime = *assembled.runtime;
        Engine &engine = runtime.GetEngine();
        EXPECT_EQ(&runtime.Content(), &content);
        EXPECT_EQ(engine.GetStore(), given->get());
        EXPECT_EQ(engine.GetRandom().Range(0, 10), 4);

        // A save closed and opened again: the engine and the commit hook follow it.
        runtime.UseStore(**reopened);
        // Both ways to the store must change together. The pointer is checked here, and the commit
        // hook by the frame below, which has to commit Money to the reopened store.
        EXPECT_EQ(engine.GetStore(), reopened->get());
        (*reopened)->SetInt("Money", 5);
        engine.RunFrame(1.0f / 60.0f);
        EXPECT_EQ((*reopened)->CommitCount(), 1);
        EXPECT_EQ((*given)->CommitCount(), 0);
    }
    // Read after the runtime is gone: destroying it must leave the caller's stores open and
    // usable.
    EXPECT_EQ((*reopened)->GetInt("Money"), 5);
    EXPECT_TRUE(std::filesystem::exists(StorePath()));
}

TEST_F(RuntimeTest, PartsTheOptionsLeaveOutAreNotThere) {
    // The store choice is left at its default, which must mean no store at all. That is why the
    // last check expects no file at the save path.
    RuntimeOptions options;
    options.contentFolder = files.Folder();
    options.physics = false;
    options.audio = RuntimeAudio::None;
    options.ui = false;
    Runtime::Assembly assembled = Runtime::Assemble(options);
    ASSERT_NE(assembled.runtime, nullptr) << assembled.fault.message;
    const Runtime &runtime = *assembled.runtime;
    EXPECT_EQ(runtime.GetStore(), nullptr);
    EXPECT_EQ(runtime.GetEngine().GetStore(), nullptr);
    EXPECT_EQ(runtime.GetAudio(), nullptr);
    EXPECT_EQ(runtime.GetEngine().GetAudio(), nullptr);
    EXPECT_EQ(runtime.Physics(), nullptr);
    EXPECT_EQ(runtime.Ui(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(StorePath()));
}

TEST_F(RuntimeTest, ATemporarySaveGoesWithTheRuntimeAndAFileStays) {
    // Temporary goes first because both kinds use the same path and File leaves its save there.
    // The other way round, the temporary store would start on a file that already exists.
    for (const RuntimeStore kind : {RuntimeStore::Temporary, RuntimeStore::File}) {
        RuntimeOptions options = GameOptions();
        options.store = kind;
        {
            Runtime::Assembly assembled = Runtime::Assemble(options);
            ASSERT_NE(assembled.runtime, nullptr) << assembled.fault.message;
            EXPECT_TRUE(std::filesystem::exists(StorePath()));
        }
        // The runtime was destroyed with the block above, so this sees what its end left behind:
        // nothing for Temporary, the save for File.
        EXPECT_EQ(std::filesystem::exists(StorePath()), kind == RuntimeStore::File);
    }
}

// Two walkers and the main camera between them, looking at one: only the one it sees is animated. Without a main
// camera both are.
TEST_F(RuntimeTest, OnlyWhatTheMainCameraSeesIsAnimated) {
    // The bob clip moves the child named Body, so that child's local height shows whether its
    // parent's controller was animated in a frame.
    files.Write("animation/walk.json", R"({"default": "Walk", "clips": {"walk": {"duration": 1, "channels": [
        {"path": "Body", "kind": "bob", "amplitude": 0.5, "frequency": 1, "phase": 0.25}]}},
        "states": {"Walk": {"clip": "walk"}}})");
    files.Write("levels/1.json", R"({"objects": [
        {"name": "Eye", "components": [{"class": "Camera"}]},
        {"name": "Ahead", "position": [0, 0, 10], "components": [{"class": "AnimationController", "controller": "walk"}],
         "children": [{"name": "Body"}]},
        {"name": "Behind", "position": [0, 0, -30], "components": [{"class": "AnimationController", "controller": "walk"}],
         "children": [{"name": "Body"}]}]})");
    Runtime::Assembly assembled = Runtime::Assemble(GameOptions());
    ASSERT_NE(assembled.runtime, nullptr) << assembled.fault.message;
    Engine &engine = assembled.runtime->GetEngine();
    assembled.runtime->Ui()->SetScreenSize(720, 1280);
    // The level is loaded within RunFrame, so the load fault and the scene's objects are looked at
    // only after the first frame.
    engine.RequestLevel(1);
    // The first frame is animated everywhere: the camera has not been seen yet.
    engine.RunFrame(1.0f / 60.0f);
    ASSERT_EQ(engine.LoadFault(), nullptr);
    Scene &scene = engine.GetScene();
    // Both walkers have a child called Body, so the lookup goes through the parent's name.
    auto bodyHeight = [&](const char *name) {
        return scene.FindByName(name)->FindChild("Body")->GetTransform().LocalPosition().y;
    };
    const float ahead = bodyHeight("Ahead");
    const float behind = bodyHeight("Behind");
    for (int i = 0; i < 5; ++i)
        engine.RunFrame(1.0f / 60.0f);
    EXPECT_NE(bodyHeight("Ahead"), ahead);
    // Exact equality is meant: an object out of view must not have its pose written at all, not
    // even with a tiny change.
    EXPECT_EQ(bodyHeight("Behind"), behind);
    scene.Remove(*scene.FindByName("Eye"));
    engine.RunFrame(1.0f / 60.0f);
    engine.RunFrame(1.0f / 60.0f);
    // Behind went five frames without a new pose and still ends level with Ahead. Its clip time
    // must therefore have kept running while it was out of view; a stopped clock would leave it
    // about five frames late.
    EXPECT_EQ(bodyHeight("Behind"), bodyHeight("Ahead"));
}

} // namespace
