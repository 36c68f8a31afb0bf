// The separation grid on its own: it hands back exactly the bodies its pass moved, in the order they were added, and
// a body whose place did not change is not handed back.

#include "platform/physics/bullet/SeparationGrid.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

using platform::bullet::SeparationBody;
using platform::bullet::SeparationGrid;

SeparationBody At(float x, float z, float radius = 0.5f) {
    SeparationBody body;
    body.x = x;
    body.z = z;
    body.bottom = 0.0f;
    body.top = 2.0f;
    body.radius = radius;
    return body;
}

struct Moved {
    std::size_t index;
    float x;
    float z;
};

TEST(SeparationGrid, HandsBackOnlyTheBodiesItMovedInTheOrderTheyWereAdded) {
    SeparationGrid grid;
    // Run twice on one grid: what the first run left must not reach the second.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        grid.Begin(1.2f);
        grid.Add(At(10.0f, 0.0f));
        grid.Add(At(0.6f, 0.0f));
        grid.Add(At(-20.0f, 5.0f));
        grid.Add(At(0.0f, 0.0f));
        SeparationBody massless = At(10.0f, 0.8f);
        massless.inverseMass = 0.0f;
        grid.Add(massless);
        std::vector<Moved> moved;
        const float most = grid.Solve(1.0f, [&](std::size_t index, float x, float z) {
            moved.push_back({index, x, z});
        });
        ASSERT_EQ(moved.size(), 3u) << "the body far off and the massless one stay where they were";
        EXPECT_EQ(moved[0].index, 0u);
        EXPECT_NEAR(moved[0].z, -0.2f, 1e-5f) << "the massless body leaves the whole push to the other";
        EXPECT_EQ(moved[1].index, 1u);
        EXPECT_NEAR(moved[1].x, 0.8f, 1e-5f);
        EXPECT_EQ(moved[2].index, 3u);
        EXPECT_NEAR(moved[2].x, -0.2f, 1e-5f);
        EXPECT_NEAR(most, 0.2f, 1e-5f);
        EXPECT_EQ(grid.Body(1).x, 0.6f) << "the bodies as added keep their places";
    }
}

TEST(SeparationGrid, ABodyAloneOrNoneIsNeverHandedBack) {
    SeparationGrid grid;
    int calls = 0;
    grid.Begin(1.2f);
    EXPECT_EQ(grid.Solve(1.0f, [&](std::size_t, float, float) { ++calls; }), 0.0f);
    grid.Add(At(0.0f, 0.0f));
    EXPECT_EQ(grid.Solve(1.0f, [&](std::size_t, float, float) { ++calls; }), 0.0f);
    EXPECT_EQ(calls, 0);
}

} // namespace
