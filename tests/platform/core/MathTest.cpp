/*
 * Checks the vector and rotation helpers against turns that can be worked out by hand, against
 * glm's own functions and against each other. The tests mostly run a table of named cases and
 * compare within a tolerance, so a failure names its case. Rotations are compared by the angle
 * between them, because q and -q turn a vector the same way. One test is stricter and compares
 * bits, since its function has to give exactly what two general functions give together. The
 * tables fix the conventions: degrees, +y up, +z forward, and turns about z, then x, then y.
 */
#include "platform/core/Math.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace platform {
namespace {

std::string Show(Vec3 v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// The tolerance applies to the length of the difference, not to each component. A NaN in the
// result fails too, since no comparison with NaN is true.
void ExpectNear(Vec3 actual, Vec3 expected, float tolerance = 1e-4f) {
    EXPECT_LE(glm::length(actual - expected), tolerance) << "got " << Show(actual) << ", want " << Show(expected);
}

// Compared by the angle between them, so q and -q count as the same rotation.
void ExpectSameRotation(Quat actual, Quat expected, float toleranceDegrees = 1e-3f) {
    // This relies on Angle, which has a test of its own further down; a fault there would show in
    // many rotation tests at once.
    EXPECT_LE(Angle(actual, expected), toleranceDegrees)
        << "got (" << actual.w << ", " << actual.x << ", " << actual.y << ", " << actual.z << "), want (" << expected.w
        << ", " << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

bool IsFinite(Quat q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
}

const Vec3 kX(1, 0, 0), kY(0, 1, 0), kZ(0, 0, 1);

TEST(EulerToQuat, TurnsAxesInTheWorldsDirectionsAndOrder) {
    struct Case {
        const char *name;
        Vec3 degrees;
        Vec3 input;
        Vec3 expected;
    };
    // The combined cases can be traced one axis at a time. For "all three", the z turn leaves +z
    // alone, the x turn takes it to -y, and the y turn leaves -y alone. With y before x, +z would
    // go to +x and stay there.
    const Case cases[] = {
        {"about y, +z turns to +x", {0, 90, 0}, kZ, kX},
        {"about x, +z points down", {90, 0, 0}, kZ, -kY},
        {"about x, +y turns to +z", {90, 0, 0}, kY, kZ},
        {"about z, +x turns to +y", {0, 0, 90}, kX, kY},
        {"negative y turns left", {0, -90, 0}, kZ, -kX},
        {"half turn about y", {0, 180, 0}, kZ, -kZ},
        // Each of these gives a different answer if the order z, then x, then y is broken.
        {"x before y", {90, 90, 0}, kZ, -kY},
        {"z before y", {0, 90, 90}, kX, kY},
        {"z before x", {90, 0, 90}, kX, kZ},
        {"all three", {90, 90, 90}, kZ, -kY},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(EulerToQuat(c.degrees) * c.input, c.expected);
    }
}

TEST(QuatToEuler, GivesCanonicalAnglesInZeroTo360) {
    struct Case {
        const char *name;
        Vec3 degrees;
        Vec3 expected;
    };
    // Many triples give the same turn, and these cases fix which one is returned. An x of 120
    // becomes 180 - 120 = 60 with y and z turned by 180. At x = 90 the y and z turns share an
    // axis, so z is given as 0 and y takes both: 30 - 40 = -10, which wraps to 350. At -90 they
    // add up instead: 30 + 40 = 70.
    const Case cases[] = {
        {"identity", {0, 0, 0}, {0, 0, 0}},
        {"plain angles", {10, 20, 30}, {10, 20, 30}},
        {"negatives wrap", {-10, -20, -30}, {350, 340, 330}},
        {"beyond a full turn", {0, 400, 0}, {0, 40, 0}},
        {"x past 90 flips y and z", {120, 0, 0}, {60, 180, 180}},
        {"locked up: z folds into y", {90, 30, 40}, {90, 350, 0}},
        {"locked down: z folds into y", {-90, 30, 40}, {270, 70, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 angles = QuatToEuler(EulerToQuat(c.degrees));
        for (int axis = 0; axis < 3; ++axis) {
            // 359.99... and 0 are the same angle; compare on the circle.
            const float difference = std::remainder(angles[axis] - c.expected[axis], 360.0f);
            EXPECT_NEAR(difference, 0.0f, 2e-3f) << "axis " << axis << " got " << Show(angles);
        }
    }
}

TEST(QuatToEuler, RoundTripsEveryRotation) {
    // The x values crowd around 90 and 270, where y and z merge and rounding hurts most. Values
    // such as 135 and 225 come back as other triples.
    const std::vector<float> xs = {0,  1,   30,  45,  89,     89.9f, 89.99f, 90, 90.01f,
                                   91, 135, 180, 225, 269.9f, 270,   300,    -45};
    const std::vector<float> ys = {0, 15, 90, 179, 180, 250, -90, 359.5f};
    const std::vector<float> zs = {0, 5, 90, 180, 200, -135, 359};
    for (float x : xs)
        for (float y : ys)
            for (float z : zs) {
                SCOPED_TRACE(Show({x, y, z}));
                const Quat q = EulerToQuat({x, y, z});
                const Vec3 angles = QuatToEuler(q);
                for (int axis = 0; axis < 3; ++axis) {
                    // The range is half open: a full turn has to come back as 0 and never as 360.
                    EXPECT_GE(angles[axis], 0.0f);
                    EXPECT_LT(angles[axis], 360.0f);
                }
                // Compares the rotations and not the angles, because the triple that comes back
                // may differ from the one that went in.
                ExpectSameRotation(EulerToQuat(angles), q);
            }
}

TEST(QuatToEuler, ToleratesUnnormalisedAndZeroQuaternions) {
    const Quat q = EulerToQuat({20, 40, 60});
    // A quaternion scaled by 3 stands for the same turn, so its length must not reach the angles.
    // The zero quaternion has no direction at all and gives zero angles instead of NaN.
    ExpectNear(QuatToEuler(q * 3.0f), {20, 40, 60}, 1e-3f);
    ExpectNear(QuatToEuler(Quat(0, 0, 0, 0)), {0, 0, 0});
}

TEST(LookRotation, TurnsPlusZOntoForwardWithYUp) {
    struct Case {
        const char *name;
        Vec3 forward;
        Vec3 up;
    };
    // "tilted up" passes an up that is not at a right angle to y's usual frame, so the result has
    // to take its roll from the argument. "unnormalised" shows that the length of forward does not
    // matter.
    const Case cases[] = {
        {"right", {1, 0, 0}, kY},       {"back", {0, 0, -1}, kY},        {"diagonal", {1, 1, 1}, kY},
        {"steep down", {0, -5, 1}, kY}, {"unnormalised", {7, 0, 0}, kY}, {"tilted up", {1, 0, 0}, {0, 1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Quat q = LookRotation(c.forward, c.up);
        ExpectNear(q * kZ, glm::normalize(c.forward));
        // +y stays in the plane of forward and up, on up's side.
        const Vec3 newUp = q * kY;
        // The cross product is the sideways axis, at right angles to both up and forward. A zero
        // dot product with it puts the new up in their plane, and the next check picks the side of
        // the two possible ones.
        EXPECT_NEAR(glm::dot(newUp, glm::cross(c.up, c.forward)), 0.0f, 1e-4f);
        EXPECT_GT(glm::dot(newUp, c.up), 0.0f);
        // glm's left-handed look rotation serves as an independent answer. It is given a unit
        // forward, which LookRotation does not ask for.
        ExpectSameRotation(q, glm::quatLookAtLH(glm::normalize(c.forward), c.up));
    }
    // Up may be left out and is then +y. Looking along +x is a quarter turn about y.
    ExpectSameRotation(LookRotation(kX), EulerToQuat({0, 90, 0}));
}

TEST(LookRotation, DegenerateInputsGiveFiniteStableRotations) {
    struct Case {
        const char *name;
        Vec3 forward;
        Vec3 up;
        Vec3 expectedForward;
    };
    // A forward of zero or nearly zero length falls back to +z. When up is zero or lies along
    // forward it cannot fix the roll, yet the view still has to point along forward.
    const Case cases[] = {
        {"zero forward", {0, 0, 0}, kY, kZ},   {"tiny forward", {1e-7f, 0, 0}, kY, kZ},
        {"straight up", {0, 3, 0}, kY, kY},    {"straight down", {0, -1, 0}, kY, -kY},
        {"zero up", {1, 0, 0}, {0, 0, 0}, kX}, {"back along up", {0, 0, -1}, kZ, -kZ},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Quat q = LookRotation(c.forward, c.up);
        // An ASSERT, because the checks after it would only repeat the failure with NaN values.
        ASSERT_TRUE(IsFinite(q));
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-5f);
        ExpectNear(q * kZ, c.expectedForward);
    }
    // Looking straight up pitches back the way a head does: the top of the view ends up towards -z.
    ExpectNear(LookRotation(kY) * kY, -kZ);
}

// Level directions take a shorter road than the general one; it must give the same turn all the way round,
// including straight back and the quadrant boundaries.
TEST(LookRotation, LevelDirectionsMatchTheGeneralBasisAllTheWayRound) {
    // 2.5 is exact in binary, so the sum carries no error: the loop makes 145 steps and hits -180,
    // -90, 0, 90 and 180 exactly.
    for (float degrees = -180.0f; degrees <= 180.0f; degrees += 2.5f) {
        SCOPED_TRACE(degrees);
        const float radians = glm::radians(degrees);
        // x takes the sine and z the cosine, so the angle is the turn about y away from +z. The
        // length of 3 makes sure that the input need not be a unit vector.
        const Vec3 forward(3.0f * std::sin(radians), 0.0f, 3.0f * std::cos(radians));
        const Quat q = LookRotation(forward);
        EXPECT_NEAR(glm::length(q), 1.0f, 1e-6f);
        ExpectNear(q * kZ, glm::normalize(forward));
        ExpectSameRotation(q, glm::quatLookAtLH(glm::normalize(forward), kY));
    }
}

TEST(Slerp, ClampsTAndTakesTheShortWay) {
    const Quat a(1, 0, 0, 0);
    const Quat quarter = EulerToQuat({0, 90, 0});
    struct Case {
        const char *name;
        Quat b;
        float t;
        Quat expected;
    };
    // From no turn to 270 the short way is 90 degrees backwards, so the middle lies at -45 and not
    // at 135. The negated target is the same turn written with the opposite sign, and following
    // the numbers without flipping it would go the long way round.
    const Case cases[] = {
        {"middle", quarter, 0.5f, EulerToQuat({0, 45, 0})},
        {"below 0 clamps", quarter, -1.0f, a},
        {"above 1 clamps", quarter, 2.0f, quarter},
        {"negated target is the same turn", -quarter, 0.5f, EulerToQuat({0, 45, 0})},
        {"270 goes the short way", EulerToQuat({0, 270, 0}), 0.5f, EulerToQuat({0, -45, 0})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameRotation(Slerp(a, c.b, c.t), c.expected);
    }
    // Either side of where close rotations switch to a straight blend, the result stays on the arc.
    for (const float degrees : {0.01f, 1.0f, 2.5f, 2.6f, 3.0f, 10.0f}) {
        SCOPED_TRACE(degrees);
        // The switch lies between 2.5 and 2.6 degrees. The dot product of two rotations is the
        // cosine of half the angle between them, and 0.99975, the bound used further down, belongs
        // to about 2.56 degrees.
        const Quat b = EulerToQuat({0, degrees, 0});
        for (const float t : {0.1f, 0.5f, 0.9f}) {
            ExpectSameRotation(Slerp(a, b, t), EulerToQuat({0, degrees * t, 0}));
            ExpectSameRotation(Slerp(a, -b, t), EulerToQuat({0, degrees * t, 0}));
        }
    }
}

// Comparing bytes is stricter than ==: 0 and -0 differ, while a NaN equals another NaN with the
// same bits. Both matter for the cases below.
bool SameBits(Quat a, Quat b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Names the sign bits of x and z on their own, as a difference there can be the whole reason for a
// mismatch. The mark appears for any negative value, not just for a zero.
std::string ShowBits(Quat q) {
    return "(" + std::to_string(q.w) + ", " + std::to_string(q.x) + ", " + std::to_string(q.y) + ", " +
           std::to_string(q.z) + ")" + (std::signbit(q.x) ? " -x0" : "") + (std::signbit(q.z) ? " -z0" : "");
}

TEST(SlerpTowardsLevel, GivesTheGeneralTurnsBitsExactly) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char *name;
        Quat current;
        float x, z, t;
    };
    // Each case aims at a place where a shorter calculation could part from the general one: signs
    // of zero, a negative dot product, lengths that are zero, tiny or overflow when squared,
    // factors outside 0 to 1, and NaN or infinity. The last case has a tilted current rotation,
    // which a turn about y alone cannot describe.
    const Case cases[] = {
        {"facing +z, target to the right", Quat(1, 0, 0, 0), 1.0f, 0.2f, 0.1333f},
        {"already facing the target", LookRotation(Vec3(2, 0, 5)), 2.0f, 5.0f, 0.1333f},
        {"opposite direction", Quat(1, 0, 0, 0), 0.0f, -4.0f, 0.1333f},
        {"opposite, a hair off", Quat(1, 0, 0, 0), 1e-4f, -4.0f, 0.5f},
        {"negated current (same rotation)", Quat(-0.8f, 0, -0.6f, 0), 3.0f, 1.0f, 0.25f},
        {"signed zeros in current", Quat(0.6f, -0.0f, 0.8f, -0.0f), -1.0f, 0.5f, 0.1333f},
        {"signed zeros, negative dot", Quat(-0.6f, -0.0f, -0.8f, -0.0f), 1.0f, 2.0f, 0.3f},
        {"negative zero direction", Quat(0.6f, 0, 0.8f, 0), -0.0f, 1.0f, 0.1333f},
        {"unnormalised current", Quat(2.0f, 0, 1.0f, 0), 1.0f, 1.0f, 0.1333f},
        {"zero current", Quat(0, 0, 0, 0), 1.0f, 1.0f, 0.1333f},
        {"tiny current", Quat(1e-7f, 0, 0, 0), 1.0f, 1.0f, 0.1333f},
        {"zero direction", Quat(0.6f, 0, 0.8f, 0), 0.0f, 0.0f, 0.1333f},
        {"direction too short", Quat(0.6f, 0, 0.8f, 0), 1e-6f, 1e-6f, 0.1333f},
        {"huge direction", Quat(0.6f, 0, 0.8f, 0), 3e38f, 3e38f, 0.1333f},
        {"factor 0", Quat(0.6f, 0, 0.8f, 0), -2.0f, 1.0f, 0.0f},
        {"factor 1", Quat(0.6f, 0, 0.8f, 0), -2.0f, 1.0f, 1.0f},
        {"factor above 1", Quat(0.6f, 0, 0.8f, 0), -2.0f, 1.0f, 7.0f},
        {"negative factor", Quat(0.6f, 0, 0.8f, 0), -2.0f, 1.0f, -1.0f},
        {"NaN factor", Quat(0.6f, 0, 0.8f, 0), -2.0f, 1.0f, nan},
        {"NaN direction", Quat(0.6f, 0, 0.8f, 0), nan, 1.0f, 0.1333f},
        {"infinite direction", Quat(0.6f, 0, 0.8f, 0), inf, 1.0f, 0.1333f},
        {"tilted current goes the general way", EulerToQuat({10, 40, 5}), 1.0f, 3.0f, 0.1333f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The reference: build the target rotation from the level direction, then blend towards
        // it. SlerpTowardsLevel must match this also for odd input, so a change to Slerp or
        // LookRotation has to be carried over to it.
        const Quat general = Slerp(c.current, LookRotation(Vec3(c.x, 0.0f, c.z)), c.t);
        const Quat level = SlerpTowardsLevel(c.current, c.x, c.z, c.t);
        EXPECT_TRUE(SameBits(level, general)) << "got " << ShowBits(level) << ", want " << ShowBits(general);
    }
    // A crowd member's turns frame after frame, fed back as Transform stores them, all the way round and either side
    // of where close rotations blend straight.
    Quat current(1, 0, 0, 0);
    // differing counts frames whose bits do not match. The other two count which side of the
    // 0.99975 bound each frame falls on, so the test can show that both ways of blending were
    // used.
    int differing = 0, blended = 0, onArc = 0;
    for (int frame = 0; frame < 20000; ++frame) {
        // The target jumps every 40 frames and drifts a little in between, so the turn both sweeps and settles.
        const float angle = 0.37f * static_cast<float>(frame / 40) + 0.001f * static_cast<float>(frame % 97);
        const float x = 10.0f * std::sin(angle), z = 10.0f * std::cos(angle);
        // Every fifth frame goes all the way to the target, so the next one starts close to it.
        // The other factors run from 0 to 0.2.
        const float t = frame % 5 == 0 ? 1.0f : 0.02f * static_cast<float>(frame % 11);
        const Quat target = LookRotation(Vec3(x, 0.0f, z));
        (std::fabs(glm::dot(current, target)) > 0.99975f ? blended : onArc) += 1;
        const Quat general = Slerp(current, target, t);
        if (!SameBits(SlerpTowardsLevel(current, x, z, t), general))
            ++differing;
        // The general result is fed back, not the one under test, so a mismatch in one frame does
        // not change the input of the next.
        current = glm::normalize(general);
    }
    // One check on the count keeps a broken version from printing thousands of failures.
    EXPECT_EQ(differing, 0);
    EXPECT_GT(blended, 1000);
    EXPECT_GT(onArc, 1000);
}

TEST(Angle, MeasuresTheSmallestTurnPrecisely) {
    const Quat identity(1, 0, 0, 0);
    struct Case {
        const char *name;
        Quat b;
        float expected;
        float tolerance;
    };
    // For the tiny case, half of 0.01 degrees is about 8.7e-5 radians, and its cosine is less than
    // 1 by about 4e-9. Floats just below 1 are about 6e-8 apart, so the cosine rounds to 1 and the
    // angle would be lost.
    const Case cases[] = {
        {"same", identity, 0.0f, 1e-4f},
        {"quarter", EulerToQuat({0, 90, 0}), 90.0f, 1e-3f},
        {"three quarters is a quarter the other way", EulerToQuat({0, 270, 0}), 90.0f, 1e-3f},
        {"negated is no turn", -EulerToQuat({0, 0, 0}), 0.0f, 1e-4f},
        {"half", EulerToQuat({180, 0, 0}), 180.0f, 1e-3f},
        // acos(dot) reads this as 0 in float.
        {"tiny", EulerToQuat({0, 0.01f, 0}), 0.01f, 1e-4f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Checked in both orders, since the angle between two rotations does not depend on which
        // comes first.
        EXPECT_NEAR(Angle(identity, c.b), c.expected, c.tolerance);
        EXPECT_NEAR(Angle(c.b, identity), c.expected, c.tolerance);
    }
}

TEST(RotateTowards, StepsWithoutOvershooting) {
    const Quat from = EulerToQuat({0, 10, 0});
    const Quat to = EulerToQuat({0, 100, 0});
    struct Case {
        const char *name;
        float maxDegrees;
        Quat expected;
    };
    // from and to are 90 degrees apart, so a step of 30 ends at 10 + 30 = 40. A negative step
    // counts as none; otherwise the rotation would drift away from its target.
    const Case cases[] = {
        {"partial step", 30.0f, EulerToQuat({0, 40, 0})},   {"exact step", 90.0f, to},
        {"large step stops at target", 500.0f, to},         {"zero stays", 0.0f, from},
        {"negative stays, never turns away", -30.0f, from},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameRotation(RotateTowards(from, to, c.maxDegrees), c.expected);
    }
}

TEST(MoveTowards, MovesAlongTheLineWithoutOvershooting) {
    struct Case {
        const char *name;
        Vec3 current;
        Vec3 target;
        float maxDistance;
        Vec3 expected;
    };
    // The first line is 5 long, so a step of 2.5 ends halfway, at (1.5, 2, 0). The second differs
    // by (0, 2, 4), which has length sqrt(20), and half of it leads to (1, 2, 3). "already there"
    // has a distance of 0, by which nothing may be divided.
    const Case cases[] = {
        {"partial along a diagonal", {0, 0, 0}, {3, 4, 0}, 2.5f, {1.5f, 2, 0}},
        {"in three dimensions", {1, 1, 1}, {1, 3, 5}, std::sqrt(20.0f) / 2, {1, 2, 3}},
        {"exact distance lands on target", {0, 0, 0}, {0, 0, 5}, 5.0f, {0, 0, 5}},
        {"long step stops at target", {0, 0, 0}, {0, 0, 5}, 100.0f, {0, 0, 5}},
        {"already there", {2, 2, 2}, {2, 2, 2}, 0.0f, {2, 2, 2}},
        {"zero step stays", {0, 0, 0}, {0, 0, 5}, 0.0f, {0, 0, 0}},
        {"negative step stays", {0, 0, 0}, {0, 0, 5}, -1.0f, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(MoveTowards(c.current, c.target, c.maxDistance), c.expected, 1e-5f);
    }
}

TEST(MoveTowardsValue, StepsWithoutOvershooting) {
    struct Case {
        const char *name;
        float current, target, maxDelta, expected;
    };
    // "lands" would reach 9 + 3 = 12 and has to stop at 10.
    const Case cases[] = {
        {"up", 0, 10, 3, 3},   {"down", 0, -10, 3, -3},          {"lands", 9, 10, 3, 10},       {"exact", 7, 10, 3, 10},
        {"zero", 0, 10, 0, 0}, {"negative stays", 0, 10, -3, 0}, {"already there", 4, 4, 0, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(MoveTowardsValue(c.current, c.target, c.maxDelta), c.expected);
    }
}

TEST(Normalized, ZeroForVectorsTooShortToHaveADirection) {
    struct Case {
        const char *name;
        Vec3 input;
        Vec3 expected;
    };
    // The cases put the threshold between 1e-6 and 2e-5. Below it the result is the zero vector
    // and not a unit vector, so callers have to expect a length of 0.
    const Case cases[] = {
        {"zero", {0, 0, 0}, {0, 0, 0}},
        {"below the threshold", {1e-6f, 0, 0}, {0, 0, 0}},
        {"just above the threshold", {0, 0, 2e-5f}, {0, 0, 1}},
        {"ordinary", {3, 0, -4}, {0.6f, 0, -0.8f}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectNear(Normalized(c.input), c.expected, 1e-6f);
    }
    EXPECT_FLOAT_EQ(Distance({1, 2, 3}, {4, 6, 3}), 5.0f);
}

TEST(TrsMatrix, ScalesThenRotatesThenMoves) {
    // The scale is uneven on purpose. If the turn came before the scale, (1,0,0) would become
    // (0,0,-1), the x scale would miss it, and the first check would find z = -1 instead of -2.
    const Mat4 m = TrsMatrix({10, 0, 0}, EulerToQuat({0, 90, 0}), {2, 1, 1});
    // (1,0,0) scaled to (2,0,0); a quarter turn about y takes +x to -z; then moved by +10 in x.
    ExpectNear(Vec3(m * Vec4(1, 0, 0, 1)), {10, 0, -2});
    // +z has scale 1, turns to +x and is moved to 10 + 1 = 11.
    ExpectNear(Vec3(m * Vec4(0, 0, 1, 1)), {11, 0, 0});
    // Directions (w = 0) ignore the translation.
    ExpectNear(Vec3(m * Vec4(0, 1, 0, 0)), {0, 1, 0});
}

TEST(ScalarHelpers, ClampAndLerpStayInRange) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char *name;
        float t, clamped, lerped; // lerped = Lerp(10, 20, t)
    };
    // Lerp clamps its factor too: -1 gives 10 and not 0, and 3 gives 20 and not 40. NaN counts as
    // 0, which a plain std::clamp would not do, since its comparisons with NaN are false and let
    // it through.
    const Case cases[] = {
        {"inside", 0.25f, 0.25f, 12.5f}, {"below", -1.0f, 0.0f, 10.0f}, {"above", 3.0f, 1.0f, 20.0f},
        {"ends", 1.0f, 1.0f, 20.0f},     {"nan", nan, 0.0f, 10.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(Clamp01(c.t), c.clamped);
        EXPECT_FLOAT_EQ(Lerp(10.0f, 20.0f, c.t), c.lerped);
    }
}

} // namespace
} // namespace platform
