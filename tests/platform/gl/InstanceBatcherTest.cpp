// The batcher's choices without a GL context: which level of detail each item draws, what is culled, how many
// batches a crowd makes.

#include "platform/gl/InstanceBatcher.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>
#include <vector>

namespace platform::testing {
namespace {

// A camera at the origin looking along +z, 60 degrees high, on a 100-pixel-high frame: a unit of radius at depth 1
// spans about 86.6 pixels, so the test mesh (radius 0.5) spans 43 at depth 1, 14 at depth 3 and 4 at depth 10.
constexpr float kPixelsPerUnit = 86.6f;
const glm::mat4 kViewProjection = glm::perspectiveLH_NO(glm::radians(60.0f), 1.0f, 0.1f, 300.0f) *
                                  glm::lookAtLH(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f), glm::vec3(0, 1, 0));
constexpr std::array<int, kDetailLevels> kTriangles{100, 20, 5};

MeshBounds RoundMesh(std::array<bool, kDetailLevels> levels = {true, true, true}) {
    return {glm::vec3(0.0f), 0.5f, levels, kTriangles};
}

DetailRule Rule(int budget) {
    DetailRule rule{glm::vec3(0.0f, 0.0f, 1.0f), kPixelsPerUnit, {}};
    rule.settings.triangleBudget = budget;
    return rule;
}

// `count` items of mesh 1 side by side across the view at one depth.
std::vector<MeshItem> Crowd(int count, float depth, float halfWidth = 0.5f) {
    std::vector<MeshItem> items(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const float across = count > 1 ? -halfWidth + 2.0f * halfWidth * static_cast<float>(i) / (count - 1) : 0.0f;
        items[static_cast<std::size_t>(i)].mesh = MeshId{1};
        items[static_cast<std::size_t>(i)].model = glm::translate(glm::mat4(1.0f), {across * depth, 0.0f, depth});
    }
    return items;
}

// The one level every item of a single-mesh frame was drawn at, or -1 when they were split over several.
int OnlyLevel(const InstanceBatcher &batcher) {
    if (batcher.Batches().size() != 1)
        return -1;
    return batcher.Batches()[0].detail;
}

int TrianglesDrawn(const InstanceBatcher &batcher) {
    int triangles = 0;
    for (const MeshBatch &batch : batcher.Batches())
        triangles += kTriangles[batch.detail] * static_cast<int>(batch.instanceCount);
    return triangles;
}

TEST(InstanceBatcherTest, DetailFollowsTheSizeOnScreenAndTheCrowdWithinItsBudget) {
    struct Case {
        const char *name;
        int crowd;
        float depth;
        int budget;
        int level;
        bool withinBudget;
        float budgetTinyBelow;
    };
    const Case kCases[] = {
        {"one near item, no budget", 1, 1.0f, 0, 0, true, 0.0f},
        {"one item at middle distance", 1, 3.0f, 0, 1, true, 0.0f},
        {"one far item", 1, 10.0f, 0, 2, true, 0.0f},
        {"a near crowd with no budget keeps full detail", 1000, 1.0f, 0, 0, true, 0.0f},
        {"a near crowd within its budget keeps full detail", 10, 1.0f, 2000, 0, true, 0.0f},
        {"a near crowd over its budget draws coarse", 100, 1.0f, 2500, 1, true, 0.0f},
        {"a near crowd far over its budget draws coarse, never tiny", 1000, 1.0f, 6000, 1, false, 0.0f},
        {"a crowd at middle distance over its budget draws tiny", 100, 3.0f, 600, 2, true, 0.0f},
        {"a far crowd never goes back to finer meshes", 1000, 10.0f, 100000, 2, true, 0.0f},
        {"a near crowd far over its budget draws tiny where the tiny size may grow that far", 1000, 1.0f, 6000, 2, true,
         48.0f},
        {"... but not what looks bigger than that", 1000, 0.5f, 6000, 1, false, 48.0f},
    };
    const MeshBounds bounds[] = {RoundMesh()};
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        InstanceBatcher batcher;
        const std::vector<MeshItem> items = Crowd(c.crowd, c.depth);
        DetailRule rule = Rule(c.budget);
        rule.settings.budgetTinyBelowPixels = c.budgetTinyBelow;
        batcher.Build(items, bounds, Frustum(kViewProjection), glm::vec3(0.0f), rule);
        EXPECT_EQ(OnlyLevel(batcher), c.level);
        EXPECT_EQ(batcher.Instances().size(), items.size());
        if (c.budget > 0 && c.withinBudget) {
            EXPECT_LE(TrianglesDrawn(batcher), c.budget);
        }
    }
}

TEST(InstanceBatcherTest, AMeshWithoutALevelDrawsTheFinestItHasBelowIt) {
    const MeshBounds bounds[] = {RoundMesh({true, false, false}), RoundMesh({true, true, false})};
    std::vector<MeshItem> items = Crowd(1, 10.0f);
    items.push_back(items[0]);
    items[1].mesh = MeshId{2};
    InstanceBatcher batcher;
    batcher.Build(items, bounds, Frustum(kViewProjection), glm::vec3(0.0f), Rule(0));
    ASSERT_EQ(batcher.Batches().size(), 2u);
    EXPECT_EQ(batcher.Batches()[0].detail, 0);
    EXPECT_EQ(batcher.Batches()[1].detail, 1);
}

// An item told to draw tiny (its shadow left out) does so however big it looks, as far as its mesh has that level.
TEST(InstanceBatcherTest, AnItemDrawsAtLeastAsPlainAsItAsks) {
    const MeshBounds bounds[] = {RoundMesh(), RoundMesh({true, true, false})};
    std::vector<MeshItem> items = Crowd(3, 1.0f);
    items[1].leastDetail = 2;
    items[2].leastDetail = 2;
    items[2].mesh = MeshId{2};
    InstanceBatcher batcher;
    batcher.Build(items, bounds, Frustum(kViewProjection), glm::vec3(0.0f), Rule(0));
    std::vector<std::pair<std::uint32_t, int>> drawn;
    for (const MeshBatch &batch : batcher.Batches())
        drawn.emplace_back(batch.mesh.value, batch.detail);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::pair<std::uint32_t, int>>{{1, 0}, {1, 2}, {2, 1}}));
}

// A crowd hovering at its budget would otherwise switch level every other frame; it regains detail only once it
// has shrunk well within the budget.
TEST(InstanceBatcherTest, DetailComesBackOnlyWhenTheCrowdIsWellWithinItsBudget) {
    const MeshBounds bounds[] = {RoundMesh()};
    const Frustum frustum(kViewProjection);
    InstanceBatcher batcher;
    auto levelFor = [&](int crowd) {
        batcher.Build(Crowd(crowd, 1.0f), bounds, frustum, glm::vec3(0.0f), Rule(2500));
        return OnlyLevel(batcher);
    };
    EXPECT_EQ(levelFor(100), 1);
    EXPECT_GT(batcher.DetailScale(), 1.0f);
    EXPECT_EQ(levelFor(24), 1) << "2,400 full-detail triangles would fit, but only just";
    EXPECT_EQ(levelFor(20), 0);
    EXPECT_EQ(batcher.DetailScale(), 1.0f);
    EXPECT_EQ(levelFor(24), 0) << "coming from below, the same crowd keeps its detail";
}

TEST(InstanceBatcherTest, ItemsOutOfViewAreCulledAndTheRestDrawn) {
    const MeshBounds bounds[] = {RoundMesh()};
    std::vector<MeshItem> items = Crowd(40, 5.0f);               // across the middle of the view
    const std::vector<MeshItem> outside = Crowd(30, 5.0f, 3.0f); // from far left to far right
    const std::vector<MeshItem> behind = Crowd(10, -5.0f);       // behind the camera
    int outsideCulled = 0;
    for (const MeshItem &item : outside) {
        const float x = item.model[3].x;
        if (x < -3.5f || x > 3.5f) { // half a frame (2.9 at depth 5) plus the radius, with room for rounding
            items.push_back(item);
            ++outsideCulled;
        }
    }
    items.insert(items.end(), behind.begin(), behind.end());
    InstanceBatcher batcher;
    batcher.Build(items, bounds, Frustum(kViewProjection), glm::vec3(0.0f), Rule(0));
    EXPECT_EQ(batcher.CulledCount(), outsideCulled + 10);
    EXPECT_EQ(batcher.Instances().size(), 40u);
}

TEST(InstanceBatcherTest, ACrowdMakesAtMostOneBatchPerMeshAndLevelHoweverBigItGrows) {
    const MeshBounds bounds[] = {RoundMesh(), RoundMesh()};
    for (int crowd : {10, 1000, 20000}) {
        for (int budget : {0, 5000}) {
            SCOPED_TRACE(::testing::Message() << crowd << " items, budget " << budget);
            std::vector<MeshItem> items;
            for (int i = 0; i < crowd; ++i) {
                const float depth = 1.0f + 39.0f * static_cast<float>(i % 97) / 96.0f;
                MeshItem &item = items.emplace_back();
                item.mesh = MeshId{static_cast<std::uint32_t>(1 + i % 2)};
                item.model = glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, depth});
                item.colour.a = i % 7 == 0 ? 0.5f : 1.0f; // see-through ones too, sorted but still batched
            }
            InstanceBatcher batcher;
            batcher.Build(items, bounds, Frustum(kViewProjection), glm::vec3(0.0f), Rule(budget));
            std::size_t opaqueBatches = 0;
            for (const MeshBatch &batch : batcher.Batches())
                opaqueBatches += batch.transparent ? 0 : 1;
            EXPECT_LE(opaqueBatches, 2 * kDetailLevels);
            EXPECT_EQ(batcher.Instances().size(), items.size());
        }
    }
}

TEST(InstanceBatcherTest, OpaqueInstancesOfAMeshDrawNearestFirst) {
    const MeshBounds bounds[] = {RoundMesh({true, false, false})};
    std::vector<MeshItem> items;
    for (float depth : {9.0f, 2.0f, 30.0f, 5.0f, 2.5f}) {
        MeshItem &item = items.emplace_back();
        item.mesh = MeshId{1};
        item.model = glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, depth});
    }
    InstanceBatcher batcher;
    batcher.Build(items, bounds, Frustum(kViewProjection), glm::vec3(0.0f), Rule(0));
    std::vector<float> depths;
    for (const InstanceData &instance : batcher.Instances())
        depths.push_back(instance.modelRows[2].w);
    EXPECT_EQ(depths, (std::vector<float>{2.0f, 2.5f, 5.0f, 9.0f, 30.0f}));
}

// The ground (mesh 1, filling the view) is drawn after the crowd standing on it (mesh 2), whatever their ids, so
// the ground fails the depth test where the crowd covers it; see-through items still come last.
TEST(InstanceBatcherTest, SmallLookingBatchesDrawBeforeTheBigOnesBehindThem) {
    const MeshBounds bounds[] = {RoundMesh({true, false, false}), RoundMesh({true, false, false})};
    std::vector<MeshItem> items = Crowd(20, 8.0f);
    for (MeshItem &item : items)
        item.mesh = MeshId{2};
    MeshItem &ground = items.emplace_back();
    ground.mesh = MeshId{1};
    ground.model = glm::scale(glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, 10.0f}), glm::vec3(40.0f));
    MeshItem &glass = items.emplace_back();
    glass.mesh = MeshId{2};
    glass.model = glm::translate(glm::mat4(1.0f), {0.0f, 0.0f, 4.0f});
    glass.colour.a = 0.5f;
    InstanceBatcher batcher;
    batcher.Build(items, bounds, Frustum(kViewProjection), glm::vec3(0.0f), Rule(0));
    ASSERT_EQ(batcher.Batches().size(), 3u);
    EXPECT_EQ(batcher.Batches()[0].mesh, MeshId{2});
    EXPECT_EQ(batcher.Batches()[0].instanceCount, 20u);
    EXPECT_EQ(batcher.Batches()[1].mesh, MeshId{1});
    EXPECT_TRUE(batcher.Batches()[2].transparent);
    const std::span<const InstanceData> instances = batcher.Instances();
    EXPECT_EQ(instances[batcher.Batches()[1].firstInstance].modelRows[0].x, 40.0f) << "each batch keeps its own";
}

} // namespace
} // namespace platform::testing
