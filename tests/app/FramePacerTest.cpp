// The window's frame cap, on a simulated clock: frames that come too fast are held to the cap, frames the display
// or the machine already paces are never held back, and the decision follows what is measured, not what was asked.

#include "app/FramePacer.h"

#include <gtest/gtest.h>

namespace {

struct Simulated {
    int frames = 0;           // frames that started in the measured stretch
    double longestWait = 0.0; // the longest wait asked for in that stretch
};

// Runs frames that each take `workSeconds` up to their present (a held vsync shows as a long present) until
// `endSeconds`, sleeping as the pacer asks with a sleep that overshoots as an operating system's does; counts the
// frames that start after `fromSeconds`. `fasterAfter`, when set, turns the work to 2 ms from then on.
Simulated Simulate(FramePacer &pacer, double workSeconds, double fromSeconds, double endSeconds,
                   double fasterAfter = -1.0) {
    constexpr double kOvershoot = 0.0002;
    Simulated result;
    double now = 0.0;
    while (now < endSeconds) {
        pacer.FrameStarted(now);
        const bool measured = now >= fromSeconds;
        result.frames += measured ? 1 : 0;
        now += fasterAfter >= 0.0 && now >= fasterAfter ? 0.002 : workSeconds;
        const double wait = pacer.FramePresented(now);
        EXPECT_GE(wait, 0.0);
        if (measured && wait > result.longestWait)
            result.longestWait = wait;
        if (wait > 0.0)
            now += wait + kOvershoot;
    }
    return result;
}

TEST(FramePacer, HoldsFastFramesToTheCapAndLeavesPacedOnesAlone) {
    struct Case {
        const char *name;
        int cap;
        double work;
        int framesInTwoSeconds; // from the third second to the fifth
        bool holding;
    } const kCases[] = {
        {"no vsync at all, cap 60", 60, 0.002, 120, true},
        {"no vsync, cap 30", 30, 0.001, 60, true},
        {"no vsync, cap 120", 120, 0.001, 240, true},
        {"a held 60 Hz vsync, cap 60", 60, 1.0 / 60.0, 120, false},
        {"a held 60 Hz vsync, cap 30", 30, 1.0 / 60.0, 60, true},
        {"a held 144 Hz vsync, cap 120", 120, 1.0 / 144.0, 240, true},
        {"a machine slower than the cap", 60, 0.040, 50, false},
        {"no cap", FramePacer::kUnlimited, 0.002, 1000, false},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        FramePacer pacer(c.cap);
        const Simulated run = Simulate(pacer, c.work, 3.0, 5.0);
        EXPECT_NEAR(run.frames, c.framesInTwoSeconds, 2);
        EXPECT_EQ(pacer.Holding(), c.holding);
        if (!c.holding) {
            EXPECT_EQ(run.longestWait, 0.0) << "a paced frame was held back";
        }
    }
}

TEST(FramePacer, StartsHoldingAndFollowsAVsyncThatStopsHolding) {
    FramePacer pacer(60);
    EXPECT_TRUE(pacer.Holding()) << "the first second would run uncapped";
    // A held vsync for three seconds, then none: within about a second the cap takes over again.
    const Simulated run = Simulate(pacer, 1.0 / 60.0, 5.0, 7.0, 3.0);
    EXPECT_TRUE(pacer.Holding());
    EXPECT_NEAR(run.frames, 120, 2);
}

TEST(FramePacer, APauseIsNotAFrameThatCameLate) {
    FramePacer pacer(60);
    Simulate(pacer, 0.002, 0.0, 2.0);
    // Ten seconds in the background, then frames again: no burst of catch-up frames, and the cap still holds.
    pacer.Restart();
    double now = 12.0;
    int frames = 0;
    while (now < 14.0) {
        pacer.FrameStarted(now);
        ++frames;
        now += 0.002;
        now += pacer.FramePresented(now);
    }
    EXPECT_NEAR(frames, 120, 2);
}

} // namespace
