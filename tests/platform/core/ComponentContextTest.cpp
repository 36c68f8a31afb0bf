#include "platform/core/Engine.h"
#include "support/Probes.h"

#include <gtest/gtest.h>

using namespace platform;
using probes::Probe;

namespace {

// Every component reaches the engine that owns its scene, whichever engine was made last: live objects, templates'
// prototypes and the copies spawned from them alike.
TEST(ComponentContext, IsTheEngineOwningTheComponentsScene) {
    Engine first;
    SceneObject &prototype = first.GetScene().CreateObject("template", nullptr, true);
    Probe &inTemplate = *prototype.Add<Probe>();
    Engine second;
    SceneObject &copy = first.GetScene().Spawn(prototype, Vec3(0.0f), Quat(1.0f, 0.0f, 0.0f, 0.0f));
    SceneObject &live = second.GetScene().CreateObject("live");
    Probe &inSecond = *live.Add<Probe>();

    ASSERT_TRUE(inTemplate.HasContext());
    EXPECT_EQ(&inTemplate.Context(), &first);
    EXPECT_EQ(&copy.Get<Probe>()->Context(), &first);
    EXPECT_EQ(&inSecond.Context(), &second);

    // A routine goes to the engine that runs its owner.
    copy.Get<Probe>()->StartRoutine(copy.Get<Probe>()->Blink());
    EXPECT_EQ(first.RoutineCount(), 1u);
    EXPECT_EQ(second.RoutineCount(), 0u);
}

TEST(ComponentContext, ASceneMadeOnItsOwnGivesItsComponentsNone) {
    Scene alone;
    const Probe &probe = *alone.CreateObject("o").Add<Probe>();
    EXPECT_FALSE(probe.HasContext());
}

} // namespace
