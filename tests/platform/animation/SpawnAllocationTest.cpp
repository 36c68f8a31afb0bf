// Effects, lines and animated characters spawn and go all through a run, so once a few have come and gone their
// memory must serve the next ones: a spawn-and-remove cycle of a warm game touches no heap.

#include "platform/animation/AnimationController.h"
#include "platform/content/ContentLibrary.h"
#include "platform/core/Engine.h"
#include "platform/graphics/LineRenderer.h"
#include "platform/graphics/ParticleBurst.h"
#include "support/CountedNew.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A gem that spins and bobs, a burst of sparks that repeats, a line to somewhere: the kinds of per-instance state
// that grow while an object lives.
constexpr const char *kLevel = R"({"objects": [
    {"name": "Gem", "components": [{"class": "AnimationController", "controller": "gem"}], "children": [
        {"name": "Body", "children": [{"name": "Shine"}]},
        {"name": "Sparks", "components": [{"class": "ParticleBurst", "count": 40, "lifetime": 0.2,
                                           "repeatEvery": 0.05, "removeObjectWhenDone": false}]},
        {"name": "Line", "components": [{"class": "LineRenderer"}]}]}]})";

constexpr const char *kGem = R"({"bools": ["Picked"], "triggers": ["Flash"], "default": "Float",
    "clips": {"float": {"duration": 1, "channels": [{"path": "Body", "kind": "spin", "frequency": 1},
                                                     {"path": "Body/Shine", "kind": "bob", "amplitude": 0.1}]}},
    "states": {"Float": {"clip": "float"}}})";

struct SpawnFixture : ::testing::Test {
    std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        (std::string("spawn-allocation-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Engine engine;
    ContentLibrary content{folder.string()};
    SceneObject *gem = nullptr;

    void SetUp() override {
        std::filesystem::create_directories(folder / "animation");
        std::ofstream(folder / "animation" / "gem.json") << kGem;
        UseContent(engine, content);
        std::vector<SceneObject *> roots;
        Result<void> built = content.BuildLevelFromText("levels/1.json", kLevel, engine.GetScene(), roots);
        ASSERT_TRUE(built) << built.Fault().message;
        engine.GetScene().Wake(roots);
        gem = roots.at(0);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Copies live for a few frames, their lines get points, then they go; several are alive at once.
    void Cycle() {
        Scene &scene = engine.GetScene();
        SceneObject &copy = scene.Spawn(*gem, {1, 0, 1}, Quat(1, 0, 0, 0));
        copy.FindChild("Line")->Get<LineRenderer>()->SetPositionCount(2);
        scene.RemoveAfter(copy, 4 * kFrame);
        engine.RunFrame(kFrame);
    }
};

TEST_F(SpawnFixture, SpawningAndRemovingReusesTheMemoryOfCopiesThatWent) {
    for (int i = 0; i < 30; ++i)
        Cycle();
    const long before = testsupport::AllocationsSoFar();
    for (int i = 0; i < 120; ++i)
        Cycle();
    EXPECT_EQ(testsupport::AllocationsSoFar() - before, 0);
    EXPECT_FALSE(engine.GetScene().FindSingle<ParticleBurst>()->Particles().empty()) << "the bursts did run";
}

} // namespace
