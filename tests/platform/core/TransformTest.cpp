// World transforms are kept between reads; each case changes the hierarchy after a read and compares the world values
// with a walk up the hierarchy made here from the local values alone (same operations, so equal to the last bit).
#include "platform/core/Engine.h"
#include "support/Probes.h"

#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct World {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
};

// Climbs to the root by recursion and composes on the way back. The parent's scale acts on the
// child's offset first, then its rotation, then its position. With the fixture's values, middle's
// offset (1, 2, 0.5) becomes (2, 2, 1.5) by root's scale, about (2.48, 2, 0.30) by its 30 degree
// turn, and (5.48, 3, -1.70) in the world.
World Walked(const SceneObject &object) {
    const Transform &t = object.GetTransform();
    const SceneObject *parent = object.Parent();
    if (!parent)
        return {t.LocalPosition(), t.LocalRotation(), t.LocalScale()};
    const World p = Walked(*parent);
    return {p.position + p.rotation * (p.scale * t.LocalPosition()), p.rotation * t.LocalRotation(),
            p.scale * t.LocalScale()};
}

// Compares with ==, not a tolerance, so even a harmless reordering of the arithmetic here or in
// Transform can make it fail. Its reads also fill the caches, so it serves before a change as well
// as after one.
void ExpectFresh(const SceneObject &object, const char *when) {
    const World expected = Walked(object);
    const Transform &t = object.GetTransform();
    EXPECT_EQ(t.Position(), expected.position) << object.Name() << ", " << when;
    EXPECT_EQ(t.Rotation(), expected.rotation) << object.Name() << ", " << when;
    EXPECT_EQ(t.LossyScale(), expected.scale) << object.Name() << ", " << when;
    // Rotation times scale: GLM stores columns, so multiplying column i by component i of the
    // scale stretches the object's own axes before the turn.
    Mat4 matrix = glm::mat4_cast(expected.rotation);
    matrix[0] *= expected.scale.x;
    matrix[1] *= expected.scale.y;
    matrix[2] *= expected.scale.z;
    matrix[3] = Vec4(expected.position, 1.0f);
    EXPECT_EQ(t.WorldMatrix(), matrix) << object.Name() << ", " << when;
}

// angleAxis expects a unit axis, and callers pass ones such as (1, 0, 1). A zero axis has no
// direction to normalise and must not be passed.
Quat Turn(float degrees, Vec3 axis) {
    return glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
}

// The references are bound as the members are initialised, so their order counts: the engine
// before its scene, and each parent before the child that names it.
struct TransformFixture : ::testing::Test {
    Engine engine;
    Scene &scene = engine.GetScene();
    // root -> middle -> leaf, each rotated, scaled unevenly and offset, so every term of the product matters.
    SceneObject &root = scene.CreateObject("root");
    SceneObject &middle = scene.CreateObject("middle", &root);
    SceneObject &leaf = scene.CreateObject("leaf", &middle);
    SceneObject &other = scene.CreateObject("other");

    void SetUp() override {
        Place(root, {3, 1, -2}, Turn(30, {0, 1, 0}), {2, 1, 3});
        Place(middle, {1, 2, 0.5f}, Turn(-45, {1, 0, 1}), {0.5f, 2, 1});
        Place(leaf, {0.25f, -1, 4}, Turn(70, {0, 0, 1}), {1, 3, 0.5f});
        Place(other, {-5, 0, 7}, Turn(120, {1, 1, 0}), {1.5f, 1.5f, 1.5f});
        ReadAll();
    }
    static void Place(SceneObject &o, Vec3 position, Quat rotation, Vec3 scale) {
        o.GetTransform().SetLocalPosition(position);
        o.GetTransform().SetLocalRotation(rotation);
        o.GetTransform().SetLocalScale(scale);
    }
    // Fills every cache along the chain before the change under test.
    void ReadAll() {
        for (SceneObject *o : {&root, &middle, &leaf, &other})
            ExpectFresh(*o, "before the change");
    }
};

// Every case begins with a read, so that a change which fails to mark a cache stale shows up as an
// old value. Only root's state and middle's parent are restored between cases. Local values given
// to middle and leaf carry over, which is fine because Walked works from the current ones.
TEST_F(TransformFixture, CachedWorldValuesFollowEveryChangeUpTheHierarchy) {
    const struct {
        const char *what;
        std::function<void(TransformFixture &)> change;
    } cases[] = {
        {"root moved",
         [](TransformFixture &f) {
             f.root.GetTransform().SetLocalPosition({-1, 4, 9});
         }},
        {"root turned",
         [](TransformFixture &f) {
             f.root.GetTransform().SetLocalRotation(Turn(-80, {1, 2, 3}));
         }},
        {"root scaled",
         [](TransformFixture &f) {
             f.root.GetTransform().SetLocalScale({0.3f, 5, 1});
         }},
        {"middle turned",
         [](TransformFixture &f) {
             // The expectation is built from the local rotation this setter leaves, so the case
             // proves that cached and local values agree, not that the requested turn was reached.
             f.middle.GetTransform().SetRotation(Turn(10, {0, 1, 1}));
         }},
        {"middle placed in the world",
         [](TransformFixture &f) {
             f.middle.GetTransform().SetPositionAndRotation({8, 8, 8}, Turn(5, {1, 0, 0}));
         }},
        {"leaf scaled",
         [](TransformFixture &f) {
             f.leaf.GetTransform().SetLocalScale({2, 2, 2});
         }},
        {"middle moved under other, keeping its local values",
         [](TransformFixture &f) { f.middle.SetParent(&f.other, false); }},
        {"middle moved under other, keeping its world pose", [](TransformFixture &f) { f.middle.SetParent(&f.other); }},
        {"middle made a root", [](TransformFixture &f) { f.middle.SetParent(nullptr, false); }},
        {"root switched off and moved",
         [](TransformFixture &f) {
             // An inactive object must still pass its move on to its children.
             f.root.SetOwnActive(false);
             f.root.GetTransform().SetLocalPosition({0, -3, 0});
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TransformFixture &f = *this;
        Place(root, {3, 1, -2}, Turn(30, {0, 1, 0}), {2, 1, 3});
        // Some cases leave middle under other or without a parent. Passing false puts it back
        // without rewriting its local values to hold the world pose.
        if (middle.Parent() != &root)
            middle.SetParent(&root, false);
        root.SetOwnActive(true);
        ReadAll();
        c.change(f);
        for (SceneObject *o : {&root, &middle, &leaf, &other})
            ExpectFresh(*o, "after the change");
        // A second change after the first read: the caches filled by that read go stale again.
        root.GetTransform().SetLocalRotation(Turn(15, {0, 0, 1}));
        other.GetTransform().SetLocalPosition({1, 1, 1});
        for (SceneObject *o : {&root, &middle, &leaf, &other})
            ExpectFresh(*o, "after a second change");
    }
}

// The pose is held by new local values worked out against the new parent, hence a tolerance
// instead of equality. As other is a root, raising its y from 0 to 10 raises the leaf's world y by
// the same 10, whatever its turn and scale.
TEST_F(TransformFixture, KeepingTheWorldPoseOnReparentUsesTheNewParentFromThenOn) {
    const Vec3 before = leaf.GetTransform().Position();
    leaf.SetParent(&other);
    EXPECT_NEAR(glm::distance(leaf.GetTransform().Position(), before), 0.0f, 1e-4f);
    root.GetTransform().SetLocalPosition({100, 0, 0});
    EXPECT_NEAR(glm::distance(leaf.GetTransform().Position(), before), 0.0f, 1e-4f) << "the old parent moved";
    other.GetTransform().SetLocalPosition({-5, 10, 7});
    EXPECT_NEAR(leaf.GetTransform().Position().y - before.y, 10.0f, 1e-4f) << "the new parent moved";
}

// After root moves, the leaf's stamp equals root's own, so stamps of different objects can be
// compared, and asking the leaf alone is enough to notice a change above it.
TEST_F(TransformFixture, ChangeStampRisesWhenAnyAncestorChanges) {
    const std::uint64_t first = leaf.GetTransform().ChangeStamp();
    EXPECT_EQ(leaf.GetTransform().ChangeStamp(), first) << "reading changes nothing";
    root.GetTransform().SetLocalPosition({0, 0, 1});
    const std::uint64_t afterRoot = leaf.GetTransform().ChangeStamp();
    EXPECT_GT(afterRoot, first);
    EXPECT_EQ(afterRoot, root.GetTransform().ChangeStamp());
    other.GetTransform().SetLocalPosition({0, 0, 2});
    EXPECT_EQ(leaf.GetTransform().ChangeStamp(), afterRoot) << "an unrelated object moved";
    leaf.SetParent(&other, false);
    EXPECT_GT(leaf.GetTransform().ChangeStamp(), afterRoot) << "re-parented";
}

// A removed tree's slots go to the next objects made; what was kept for the old ones must not show through.
TEST_F(TransformFixture, ObjectsInTheSlotsOfARemovedTreeStartFresh) {
    // The ids are copied out first, because middle and leaf refer to objects that are gone once
    // the removal has taken effect.
    const SlotId middleId = middle.Id();
    const SlotId leafId = leaf.Id();
    scene.Remove(middle);
    engine.RunFrame(kFrame);
    EXPECT_EQ(scene.Resolve(middleId), nullptr);
    EXPECT_EQ(scene.Resolve(leafId), nullptr);
    EXPECT_EQ(root.ChildCount(), 0u);
    SceneObject &a = scene.CreateObject("a", &other);
    SceneObject &b = scene.CreateObject("b", &a);
    // Which freed slot is handed out first is left open, so either index is accepted for either
    // object.
    EXPECT_TRUE(a.Id().index == leafId.index || a.Id().index == middleId.index) << "a slot of the removed tree";
    EXPECT_TRUE(b.Id().index == leafId.index || b.Id().index == middleId.index) << "a slot of the removed tree";
    for (SceneObject *o : {&a, &b})
        ExpectFresh(*o, "made in a reused slot");
    // With no offset of their own, a and b sit exactly on other: its scale and turn act on a zero
    // vector.
    EXPECT_EQ(b.GetTransform().Position(), other.GetTransform().Position());
    a.GetTransform().SetLocalPosition({0, 1, 0});
    ExpectFresh(b, "its new parent moved");
}

// A spawned copy is placed in the world after its tree is made: its children must not keep the template's pose.
TEST_F(TransformFixture, SpawnedCopyOfALiveTreeHasItsOwnWorldValues) {
    SceneObject &copy = scene.Spawn(root, {0, 0, 50}, Turn(90, {0, 1, 0}));
    SceneObject *copiedLeaf = copy.FindChild("middle/leaf");
    ASSERT_NE(copiedLeaf, nullptr);
    ExpectFresh(*copiedLeaf, "spawned");
    EXPECT_NE(copiedLeaf->GetTransform().Position(), leaf.GetTransform().Position());
    copy.GetTransform().SetLocalPosition({0, 0, -50});
    ExpectFresh(*copiedLeaf, "the copy moved");
    ExpectFresh(leaf, "the copy moved");
}

TEST_F(TransformFixture, AComponentReferenceStaysNoneWhenItsSlotIsReused) {
    auto *probe = leaf.Add<probes::Probe>();
    Ref<probes::Probe> stale(probe);
    // Kept by value, since probe dangles once leaf is removed along with root's tree. The old id
    // shares its index with the new component and still resolves to nothing, so an index alone
    // does not identify a component.
    const SlotId id = probe->Id();
    scene.Remove(root);
    engine.RunFrame(kFrame);
    auto *next = other.Add<probes::Probe>();
    EXPECT_EQ(next->Id().index, id.index) << "the slot is reused";
    EXPECT_FALSE(stale);
    EXPECT_EQ(scene.ResolveComponent(id), nullptr);
    EXPECT_EQ(Ref<probes::Probe>(next).Get(), next);
}

} // namespace
