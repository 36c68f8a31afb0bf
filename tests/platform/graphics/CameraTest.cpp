/*
 * Checks where a camera puts world points on the screen, which camera counts as the main one, and
 * which projection settings are refused. Each test gets its own engine, UI system and scene.
 * MakeCamera poses an object, gives it a camera and wakes it, while the screen size that
 * WorldToScreen scales to is set through the UI system.
 */
#include "platform/graphics/Camera.h"

#include "platform/core/Engine.h"
#include "platform/ui/UiSystem.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

class CameraFixture : public ::testing::Test {
protected:
    // Has to be declared before ui and scene: both are initialised from it, and members are built
    // in declaration order.
    Engine engine;
    UiSystem ui{engine};
    Scene &scene = engine.GetScene();

    Camera &MakeCamera(const char *name, Vec3 position, Quat rotation) {
        SceneObject &object = scene.CreateObject(name);
        object.GetTransform().SetPositionAndRotation(position, rotation);
        Camera &camera = *object.Add<Camera>();
        scene.Wake({&object});
        return camera;
    }
};

void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(CameraFixture, APointStraightAheadLandsAtTheScreenCentre) {
    const Quat lookingRight = glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)); // +z turned to +x
    const struct {
        const char *name;
        Vec3 position;
        Quat rotation;
        // A point ten units along the view. The tilted case rotates (0, 0, 10) by 60 degrees about
        // x to (0, -8.66, 5), which gives (0, 11.34, -5).
        Vec3 ahead;
    } cases[] = {
        {"looking along +z", {0, 0, -10}, Quat(1, 0, 0, 0), {0, 0, 0}},
        {"turned to +x", {1, 2, 3}, lookingRight, {11, 2, 3}},
        {"looking down on the arena",
         {0, 20, -10},
         glm::angleAxis(glm::radians(60.0f), Vec3(1, 0, 0)),
         Vec3(0, 20, -10) + glm::angleAxis(glm::radians(60.0f), Vec3(1, 0, 0)) * Vec3(0, 0, 10)},
    };
    for (const auto &size : {std::pair{720, 1280}, {1080, 1920}, {1280, 720}}) {
        ui.SetScreenSize(size.first, size.second);
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.first));
            Camera &camera = MakeCamera(c.name, c.position, c.rotation);
            // The third component is the distance ahead, not a depth from 0 to 1: from (1, 2, 3)
            // to (11, 2, 3) it is 10, at every screen size.
            ExpectNear(camera.WorldToScreen(c.ahead), {size.first / 2.0f, size.second / 2.0f, 10.0f});
            scene.Remove(camera.Object());
            engine.RunFrame(1.0f / 60.0f);
        }
    }
}

TEST_F(CameraFixture, ScreenDirectionsFollowTheLeftHandedWorld) {
    Camera &camera = MakeCamera("c", {0, 0, -10}, Quat(1, 0, 0, 0));
    const Vec3 right = camera.WorldToScreen({1, 0, 0});
    const Vec3 up = camera.WorldToScreen({0, 1, 0});
    const Vec3 behind = camera.WorldToScreen({0, 0, -20});
    // The expected numbers are for a 720 by 1280 screen, whose centre is (360, 640); this test
    // sets no size itself.
    EXPECT_GT(right.x, 360.0f);
    EXPECT_NEAR(right.y, 640.0f, 1e-3f);
    EXPECT_GT(up.y, 640.0f);
    EXPECT_LT(behind.z, 0.0f);
    // The vertical field of view spans the screen's height: a point at its upper edge lands on the top row.
    const float halfHeight = 10.0f * std::tan(glm::radians(camera.fieldOfView / 2.0f));
    // The point is 10 units ahead, hence the factor in halfHeight; at 60 degrees that would be
    // 5.77.
    EXPECT_NEAR(camera.WorldToScreen({0, halfHeight, 0}).y, 1280.0f, 1e-2f);
    ExpectNear(camera.Forward(), {0, 0, 1});
}

TEST_F(CameraFixture, TheMainCameraIsTheActiveOneMarkedMain) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera &minimap = MakeCamera("minimap", {0, 50, 0}, Quat(1, 0, 0, 0));
    minimap.isMain = false;
    Camera &hidden = MakeCamera("hidden", {0, 0, 0}, Quat(1, 0, 0, 0));
    hidden.Object().SetOwnActive(false);
    EXPECT_EQ(Camera::Main(), nullptr);
    // Nothing is set on this one, so a new camera on an active object counts as main by default.
    Camera &main = MakeCamera("main", {0, 10, -10}, Quat(1, 0, 0, 0));
    EXPECT_EQ(Camera::Main(), &main);
}

TEST_F(CameraFixture, ContentCheckRefusesAProjectionThatCannotBe) {
    Camera &camera = MakeCamera("c", {0, 0, 0}, Quat(1, 0, 0, 0));
    EXPECT_TRUE(camera.CheckContent());
    camera.fieldOfView = 180;
    EXPECT_FALSE(camera.CheckContent());
    // The valid angle is put back first, so that the fault reported next is the one about the
    // planes.
    camera.fieldOfView = 60;
    camera.farPlane = camera.nearPlane;
    EXPECT_EQ(camera.CheckContent().Fault().message, "far: must be beyond near");
    // Nonsense set at run time still gives a finite projection.
    camera.nearPlane = -1;
    camera.fieldOfView = std::numeric_limits<float>::quiet_NaN();
    const Vec3 p = camera.WorldToScreen({0, 0, 5});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

} // namespace
