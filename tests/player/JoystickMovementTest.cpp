/*
 * Drives the on-screen joystick with a simulated finger and checks the steering vector, the places
 * of knob and ring, and the player's movement that follows. A test loads the level, sends Press
 * and DragTo, then runs frames so that the input is taken in before the results are read. The
 * movement tests run one physics step per frame, which turns a frame count into a distance. The
 * last test feeds keys and a pad's stick into the same vector and compares the keys with a drag.
 */
#include "PlayerFixture.h"
#include "app/KeyboardSteering.h"
#include "platform/window/WindowEvent.h"

#include <cmath>
#include <vector>

using platform::Vec2;
using platform::Vec3;

namespace {

// One physics step per frame, so that steps can be counted by frames.
constexpr float kStepFrame = platform::Time::kPhysicsStep;
// Has to equal the moveSpeed that the loaded level gives the player, because the expected
// distances are worked out from it.
constexpr float kMoveSpeed = 6.0f;
constexpr float kRingRadius = 50.0f;
const Vec2 kTouch{400.0f, 300.0f};

// The default tolerance suits screen positions in the hundreds; unit vectors are compared with a
// tighter 1e-6.
void ExpectNear(Vec2 actual, Vec2 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Leaves height out, so a change in y does not count as movement.
float HorizontalDistance(Vec3 a, Vec3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

struct DragCase {
    const char *name;
    Vec2 drag;
    Vec2 direction;
    Vec2 knobOffset;
};

// The knob follows the finger inside the ring's radius and stays on its rim beyond it; the direction is a unit
// vector measured from where the finger went down, whatever the drag's length.
const DragCase kDragCases[] = {
    {"far beyond the radius", {200.0f, 0.0f}, {1.0f, 0.0f}, {kRingRadius, 0.0f}},
    {"short, inside the radius", {0.0f, 20.0f}, {0.0f, 1.0f}, {0.0f, 20.0f}},
    {"exactly at the radius", {0.0f, -kRingRadius}, {0.0f, -1.0f}, {0.0f, -kRingRadius}},
    {"diagonal inside", {-30.0f, 30.0f}, {-0.70710677f, 0.70710677f}, {-30.0f, 30.0f}},
    {"back within 1e-5 of the touch point", {0.000005f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}},
};

class JoystickMovementTest : public PlayerFixture {};

TEST_F(JoystickMovementTest, DragSetsDirectionAndKnobFromTheTouchPoint) {
    LoadPlayerLevel();
    for (const DragCase &c : kDragCases) {
        SCOPED_TRACE(c.name);
        Press(kTouch);
        // A detour first, so that a direction measured from the previous finger position would
        // fail: in the short case that would be (-60, -40) instead of straight up.
        DragTo(kTouch + Vec2(60.0f, 60.0f));
        DragTo(kTouch + c.drag);
        RunFrames(1);
        ExpectNear(Joystick()._joystickVector, c.direction, 1e-6f);
        ExpectNear(Knob(), kTouch + c.knobOffset);
        ExpectNear(Ring(), kTouch);
        Release(kTouch + c.drag);
        // Lets the release take effect before the next case presses again in the same level.
        RunFrames(1);
    }
}

TEST_F(JoystickMovementTest, ReleaseReturnsKnobAndRingToRestAndStopsThePlayer) {
    LoadPlayerLevel(kStepFrame);
    Press(kTouch);
    DragTo(kTouch + Vec2(0.0f, 120.0f));
    RunFrames(3, kStepFrame);
    EXPECT_TRUE(IsRunning());
    Release(kTouch + Vec2(0.0f, 120.0f));
    RunFrames(1, kStepFrame);
    EXPECT_EQ(Joystick()._joystickVector, Vec2(0.0f, 0.0f));
    ExpectNear(Knob(), kRest);
    ExpectNear(Ring(), kRest);
    EXPECT_FALSE(IsRunning());
    const Vec3 stopped = PlayerPosition();
    RunFrames(5, kStepFrame);
    EXPECT_EQ(PlayerPosition(), stopped);
}

TEST_F(JoystickMovementTest, PlayerMovesAtMoveSpeedInPhysicsStepsWhateverTheDragLength) {
    struct Case {
        const char *name;
        Vec2 drag;
        Vec3 direction;
    };
    const Case cases[] = {
        {"right, far past the rim", {300.0f, 0.0f}, {1.0f, 0.0f, 0.0f}},
        {"up, a short drag: forward on the ground", {0.0f, 10.0f}, {0.0f, 0.0f, 1.0f}},
        {"diagonal: no faster than straight", {-40.0f, -40.0f}, {-0.70710677f, 0.0f, -0.70710677f}},
    };
    LoadPlayerLevel(kStepFrame);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Press(kTouch);
        DragTo(kTouch + c.drag);
        // Input arrives after the frame's physics step: the first step along the new direction is the next frame's.
        RunFrames(1, kStepFrame);
        // Taken anew for each case, since the level is loaded once and the player stays where the
        // previous case left it.
        const Vec3 start = PlayerPosition();
        constexpr int kSteps = 10;
        RunFrames(kSteps, kStepFrame);
        const Vec3 moved = PlayerPosition() - start;
        // With ten steps the straight distance is 60 times the step length. The diagonal covers
        // about 0.7071 of that along x and along z, which is the same distance overall.
        const float expected = kMoveSpeed * kStepFrame * kSteps;
        EXPECT_NEAR(moved.x, c.direction.x * expected, 1e-4f);
        EXPECT_NEAR(moved.y, 0.0f, 1e-5f);
        EXPECT_NEAR(moved.z, c.direction.z * expected, 1e-4f);
        Release(kTouch + c.drag);
        RunFrames(1, kStepFrame);
    }
}

TEST_F(JoystickMovementTest, ATapDoesNotMoveThePlayer) {
    LoadPlayerLevel(kStepFrame);
    const Vec3 start = PlayerPosition();
    Press(kTouch);
    RunFrames(3, kStepFrame);
    // A press alone brings ring and knob under the finger, but the vector stays zero until there
    // is a drag.
    EXPECT_EQ(Joystick()._joystickVector, Vec2(0.0f, 0.0f));
    ExpectNear(Knob(), kTouch);
    ExpectNear(Ring(), kTouch);
    Release(kTouch);
    RunFrames(3, kStepFrame);
    EXPECT_EQ(PlayerPosition(), start);
    EXPECT_FALSE(IsRunning());
}

TEST_F(JoystickMovementTest, DraggingBackToTheTouchPointStopsThePlayerWhileTheFingerIsDown) {
    LoadPlayerLevel(kStepFrame);
    Press(kTouch);
    DragTo(kTouch + Vec2(80.0f, 0.0f));
    RunFrames(5, kStepFrame);
    EXPECT_TRUE(IsRunning());
    DragTo(kTouch);
    // Two frames, because the first still makes its physics step before the drag back is read.
    RunFrames(2, kStepFrame);
    EXPECT_FALSE(IsRunning());
    const Vec3 stopped = PlayerPosition();
    RunFrames(5, kStepFrame);
    EXPECT_EQ(PlayerPosition(), stopped);
}

TEST_F(JoystickMovementTest, PauseHoldsThePlayerButRunningFollowsTheJoystick) {
    LoadPlayerLevel(kStepFrame);
    // With time stopped the player must not move, while input and the running flag still follow
    // the finger.
    engine->SetTimeScale(0.0f);
    const Vec3 start = PlayerPosition();
    Press(kTouch);
    DragTo(kTouch + Vec2(80.0f, 0.0f));
    RunFrames(10, kStepFrame);
    EXPECT_EQ(PlayerPosition(), start);
    EXPECT_TRUE(IsRunning());
}

TEST_F(JoystickMovementTest, RaisedMoveSpeedTakesEffectInTheNextStep) {
    LoadPlayerLevel(kStepFrame);
    Press(kTouch);
    DragTo(kTouch + Vec2(80.0f, 0.0f));
    // The first frame takes in the drag and the second makes a step at the old speed, so the new
    // speed meets a player already moving.
    RunFrames(2, kStepFrame);
    Player().moveSpeed = 2.0f * kMoveSpeed;
    const Vec3 before = PlayerPosition();
    RunFrames(1, kStepFrame);
    EXPECT_NEAR(HorizontalDistance(PlayerPosition(), before), 2.0f * kMoveSpeed * kStepFrame, 1e-5f);
}

} // namespace

// The keys steer through the joystick's own vector: held keys give exactly what a drag that way gives.
TEST_F(JoystickMovementTest, KeysAndThePadsStickGiveTheVectorADragThatWayGives) {
    struct KeyCase {
        const char *name;
        std::vector<int> keys;
        Vec2 drag;
    };
    // In the last case the drag is 1e-6 long, short enough to count as back at the touch point, so
    // it gives the zero vector that opposite keys must give too.
    const KeyCase cases[] = {
        {"D", {'d'}, {90.0f, 0.0f}},
        {"the up arrow", {platform::kKeyUp}, {0.0f, 90.0f}},
        {"W and A", {'w', 'a'}, {-90.0f, 90.0f}},
        {"S and the right arrow", {'s', platform::kKeyRight}, {90.0f, -90.0f}},
        {"A and D cancel", {'a', 'd'}, {0.000001f, 0.0f}},
    };
    LoadPlayerLevel();
    for (const KeyCase &c : cases) {
        SCOPED_TRACE(c.name);
        Press(kTouch);
        DragTo(kTouch + c.drag);
        RunFrames(1);
        const Vec2 dragged = Joystick()._joystickVector;
        Release(kTouch + c.drag);
        RunFrames(1);
        KeyboardSteering keys;
        for (const int key : c.keys)
            EXPECT_TRUE(keys.Press(key));
        // No frame runs between this call and the checks, so they see exactly what the keys set.
        Joystick().SteerTowards(keys.Direction());
        EXPECT_FLOAT_EQ(Joystick()._joystickVector.x, dragged.x);
        EXPECT_FLOAT_EQ(Joystick()._joystickVector.y, dragged.y);
        for (const int key : c.keys)
            keys.Release(key);
        Joystick().SteerTowards(keys.Direction());
        EXPECT_EQ(Joystick()._joystickVector, Vec2(0.0f, 0.0f)) << "all keys up: the player stops";
    }
    KeyboardSteering pad;
    EXPECT_FALSE(pad.Press('q')) << "not a steering key";
    // A stick pushed 0.6 of the way must still steer at full length, as a short drag does.
    pad.SetStick(Vec2(0.0f, -0.6f));
    Joystick().SteerTowards(pad.Direction());
    ExpectNear(Joystick()._joystickVector, Vec2(0.0f, -1.0f), 1e-6f);
}
