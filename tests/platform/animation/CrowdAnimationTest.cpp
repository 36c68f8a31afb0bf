// A crowd's animation: the offsets its members share per clip time, members outside the view left unwritten, and
// parts posed where they are drawn.

#include "platform/animation/AnimationController.h"
#include "platform/animation/AnimationView.h"
#include "platform/animation/ClipPoseCache.h"
#include "platform/content/ContentLibrary.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/gl/FrameDescription.h"
#include "platform/graphics/BodyPart.h"
#include "platform/graphics/BodyRenderer.h"
#include "platform/graphics/MeshRenderer.h"
#include "platform/graphics/SceneView.h"
#include "platform/ui/UiSystem.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace platform;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// Every kind of channel, on two parts, one of them twice.
constexpr const char *kEveryChannel = R"({
  "triggers": ["Attack", "Death"],
  "default": "Walk",
  "clips": {
    "walk": {"duration": 0.6, "channels": [
      {"path": "Body", "kind": "bob", "amplitude": 0.08, "frequency": 3.3},
      {"path": "Body", "kind": "swing", "axis": [0, 0, 1], "amplitude": 6, "frequency": 1.65, "phase": 0.1},
      {"path": "Body/Arm", "kind": "spin", "frequency": 0.7},
      {"path": "Body/Arm", "kind": "squash", "amplitude": 0.2, "frequency": 2},
      {"path": "Body/Arm", "kind": "tilt", "amplitude": 30},
      {"path": "Body", "kind": "move", "offset": [0, 0.5, 0]}]},
    "attack": {"duration": 0.3, "loop": false, "channels": [{"path": "Body/Arm", "kind": "tilt", "amplitude": 90}]},
    "die": {"duration": 0.5, "loop": false, "channels": [{"path": "", "kind": "tilt", "axis": [0, 0, 1], "amplitude": 90}]}
  },
  "states": {"Walk": {"clip": "walk"}, "Attack": {"clip": "attack", "next": "Walk"}, "Death": {"clip": "die"}},
  "anyState": [{"to": "Attack", "trigger": "Attack"}, {"to": "Death", "trigger": "Death"}]
})";

std::shared_ptr<const AnimationDefinition> Parse(const char *text) {
    auto parsed = ParseAnimationDefinition("animation/crowd.json", text);
    EXPECT_TRUE(parsed) << parsed.Fault().message;
    return parsed ? parsed.Value() : nullptr;
}

bool SameBits(const AnimationPose &a, const AnimationPose &b) {
    return std::memcmp(&a.position, &b.position, sizeof a.position) == 0 &&
           std::memcmp(&a.rotation, &b.rotation, sizeof a.rotation) == 0 &&
           std::memcmp(&a.scale, &b.scale, sizeof a.scale) == 0;
}

TEST(ClipPoseCacheTest, RememberedOffsetsAreBitForBitTheComputedOnes) {
    const auto definition = Parse(kEveryChannel);
    const AnimationClip &walk = definition->clips[0];
    ASSERT_EQ(walk.targets.size(), 2u);
    // The times a crowd meets: members a few frames apart, each stepping its own clock; then far more times than
    // the cache has slots, so that slots are taken over and earlier times must be computed again, not found stale.
    std::vector<float> times;
    for (int member = 0; member < 5; ++member) {
        float clock = 0.0f;
        for (int frame = 0; frame < 100 + member * 7; ++frame) {
            clock = std::fmod(clock + kFrame, walk.duration);
            times.push_back(clock);
        }
    }
    for (int i = 0; i < 500; ++i)
        times.push_back(0.6f * static_cast<float>((i * 7919) % 1000) / 1000.0f);
    ClipPoseCache cache;
    AnimationPose expected[2];
    for (int pass = 0; pass < 2; ++pass)
        for (float t : times) {
            ClipPoseCache::Compute(walk, t, expected);
            const AnimationPose *found = cache.Offsets(walk, t);
            ASSERT_TRUE(SameBits(found[0], expected[0]) && SameBits(found[1], expected[1])) << "at t = " << t;
        }
    // The offsets are real ones: the walk moves both parts.
    ClipPoseCache::Compute(walk, 0.1f, expected);
    EXPECT_NE(expected[0].position, Vec3(0.0f));
    EXPECT_NE(expected[1].scale, Vec3(1.0f));
}

TEST(AnimationViewTest, SeesSpheresThatReachIntoTheFrustum) {
    Engine engine;
    AnimationView view(engine);
    EXPECT_EQ(AnimationView::Of(engine), &view);
    // A camera at the origin looking along +z, 90 degrees wide and high, from 0.1 to 100.
    view.See(glm::perspectiveLH_NO(glm::radians(90.0f), 1.0f, 0.1f, 100.0f) *
             glm::lookAtLH(Vec3(0.0f), Vec3(0, 0, 1), Vec3(0, 1, 0)));
    const struct {
        const char *name;
        Vec3 center;
        float radius;
        bool seen;
    } cases[] = {
        {"ahead", {0, 0, 10}, 0.5f, true},
        {"behind", {0, 0, -10}, 0.5f, false},
        {"beyond the far plane", {0, 0, 110}, 0.5f, false},
        {"off to the right", {20, 0, 10}, 0.5f, false},
        {"off to the right but reaching in", {11, 0, 10}, 1.5f, true},
        {"above", {0, 20, 10}, 0.5f, false},
        {"below", {0, -20, 10}, 0.5f, false},
        {"not a number", {std::numeric_limits<float>::quiet_NaN(), 0, 0}, 0.5f, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(view.Sees(c.center, c.radius), c.seen) << c.name;
    // A matrix with no frustum (a zero-sized screen) sees everything rather than nothing.
    view.See(Mat4(std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE(view.Sees({0, 0, -10}, 0.5f));
    view.See(glm::lookAtLH(Vec3(0.0f), Vec3(0, 0, 1), Vec3(0, 1, 0)) * 0.0f);
    EXPECT_TRUE(view.Sees({0, 0, -10}, 0.5f));
}

// Two characters of one definition, started together: one in view, one far behind the camera.
class CulledCrowd : public ::testing::Test {
protected:
    struct Character {
        SceneObject *root;
        SceneObject *body;
        SceneObject *arm;
        AnimationController *animator;
    };

    Engine engine;
    Scene &scene = engine.GetScene();
    std::shared_ptr<const AnimationDefinition> definition = Parse(kEveryChannel);
    Character seen = Make("Seen", {0, 0, 10});
    Character hidden = Make("Hidden", {0, 0, -50});
    AnimationView view{engine};

    void SetUp() override {
        scene.Wake({seen.root, hidden.root});
        view.See(glm::perspectiveLH_NO(glm::radians(60.0f), 0.5f, 0.1f, 300.0f) *
                 glm::lookAtLH(Vec3(0.0f, 5.0f, -5.0f), Vec3(0, 0, 10), Vec3(0, 1, 0)));
    }

    Character Make(const char *name, Vec3 at) {
        Character c;
        c.root = &scene.CreateObject(name);
        c.root->GetTransform().SetPosition(at);
        c.body = &scene.CreateObject("Body", c.root);
        c.body->GetTransform().SetLocalPosition({0, 1, 0});
        c.arm = &scene.CreateObject("Arm", c.body);
        c.arm->GetTransform().SetLocalPosition({0.4f, 0.2f, 0});
        c.animator = c.root->Add<AnimationController>();
        c.animator->SetDefinition(definition);
        return c;
    }

    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            engine.RunFrame(kFrame);
    }

    static bool SamePose(const SceneObject &a, const SceneObject &b) {
        const Transform &x = a.GetTransform();
        const Transform &y = b.GetTransform();
        return x.LocalPosition() == y.LocalPosition() && x.LocalRotation() == y.LocalRotation() &&
               x.LocalScale() == y.LocalScale();
    }
};

TEST_F(CulledCrowd, AMemberOutOfViewIsNotWrittenButTakesUpItsPoseWhenSeenAgain) {
    Frames(7);
    EXPECT_NE(seen.body->GetTransform().LocalPosition(), Vec3(0, 1, 0));
    EXPECT_EQ(hidden.body->GetTransform().LocalPosition(), Vec3(0, 1, 0));
    EXPECT_EQ(hidden.arm->GetTransform().LocalRotation(), Quat(1, 0, 0, 0));
    // Its clock ran on: in view again it stands exactly as its twin does.
    hidden.root->GetTransform().SetPosition({2, 0, 10});
    Frames(1);
    EXPECT_TRUE(SamePose(*seen.body, *hidden.body));
    EXPECT_TRUE(SamePose(*seen.arm, *hidden.arm));
}

TEST_F(CulledCrowd, AMemberOutOfViewStillFollowsItsStateMachine) {
    hidden.animator->SetTrigger("Attack");
    Frames(2);
    EXPECT_EQ(hidden.animator->CurrentState(), "Attack");
    EXPECT_EQ(hidden.arm->GetTransform().LocalRotation(), Quat(1, 0, 0, 0));
    Frames(30); // past the attack's 0.3 s: back to walking
    EXPECT_EQ(hidden.animator->CurrentState(), "Walk");
}

TEST_F(CulledCrowd, AClipThatMovesTheObjectItselfPlaysOutOfView) {
    hidden.animator->SetTrigger("Death");
    Frames(40);
    EXPECT_NEAR(glm::degrees(glm::angle(hidden.root->GetTransform().Rotation())), 90.0f, 1e-2f);
}

TEST_F(CulledCrowd, WithTheViewSeeingEverythingEveryMemberPlays) {
    view.SeeEverything();
    Frames(7);
    EXPECT_TRUE(SamePose(*seen.body, *hidden.body));
    EXPECT_NE(hidden.body->GetTransform().LocalPosition(), Vec3(0, 1, 0));
}

// Two crowd definitions (one with its parts kept in the controller, one with more parts than that), no clip moving
// the object itself, so that members share their definition's composed poses.
constexpr const char *kTwoParts = R"({
  "triggers": ["Attack"],
  "default": "Walk",
  "clips": {
    "walk": {"duration": 0.6, "channels": [
      {"path": "Body", "kind": "bob", "amplitude": 0.08, "frequency": 3.3},
      {"path": "Body", "kind": "swing", "axis": [0, 0, 1], "amplitude": 6, "frequency": 1.65, "phase": 0.1},
      {"path": "Body/Arm", "kind": "spin", "frequency": 0.7},
      {"path": "Body/Arm", "kind": "squash", "amplitude": 0.2, "frequency": 2}]},
    "attack": {"duration": 0.3, "loop": false, "channels": [
      {"path": "Body/Arm", "kind": "tilt", "amplitude": 90},
      {"path": "Body", "kind": "move", "offset": [0, 0.5, 0.25]}]}
  },
  "states": {"Walk": {"clip": "walk"}, "Attack": {"clip": "attack", "next": "Walk"}},
  "anyState": [{"to": "Attack", "trigger": "Attack"}]
})";
constexpr const char *kThreeParts = R"({
  "default": "Walk",
  "clips": {"walk": {"duration": 0.8, "channels": [
    {"path": "Body", "kind": "swing", "axis": [1, 0, 0], "amplitude": 9, "frequency": 1.25},
    {"path": "Body/Arm", "kind": "bob", "amplitude": 0.1, "frequency": 2.5},
    {"path": "Body/Arm/Hand", "kind": "swing", "axis": [0, 1, 0], "amplitude": 40, "frequency": 2.5}]}},
  "states": {"Walk": {"clip": "walk"}}
})";

// Something below a part that is not only drawn: its member's parts are written.
class HandMarker : public Component {
    GAME_CLASS(HandMarker, Component)
};
GAME_REGISTER(HandMarker) {}

void AppendBits(std::vector<std::uint32_t> &out, const float *values, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &values[i], sizeof bits);
        out.push_back(bits);
    }
}

void AppendPose(std::vector<std::uint32_t> &out, Vec3 position, Quat rotation, Vec3 scale) {
    const float values[10] = {position.x, position.y, position.z, rotation.w, rotation.x,
                              rotation.y, rotation.z, scale.x,    scale.y,    scale.z};
    AppendBits(out, values, 10);
}

// A crowd played with and without the shared poses: members of several rest poses (more of them than a definition
// shares), joining late, removed, disabled and enabled again, attacking, and walking in and out of a turning view.
// Bare members (parts without components) have every part's local pose recorded, frame by frame, by bits. Dressed
// ones carry a body, body parts and an eye below their animated parts, some of them also something that does not
// only draw; for them what is recorded is what the scene view describes (every mesh's matrix, every shadow) and
// every part's world values as the transform gives them.
class SharedPoses : public ::testing::Test {
protected:
    void TearDown() override { AnimationController::SetSharedPoses(true); }

    struct Played {
        std::vector<std::uint32_t> bits;
        int posedMembers = 0;   // of the dressed ones, posed where drawn in the last frame
        int writtenMembers = 0; // ... and written
        int unwrittenPosed = 0; // frames in which a posed member's parts all still held their rest locally
    };

    static Played Play(bool shared, bool dressed) {
        AnimationController::SetSharedPoses(shared);
        Engine engine;
        Scene &scene = engine.GetScene();
        AnimationView view(engine);
        ContentLibrary content(GAME_CONTENT_DIR);
        UiSystem ui(engine);
        SceneView drawing(engine, ui, content);
        FrameDescription described;
        const std::shared_ptr<const AnimationDefinition> definitions[] = {Parse(kTwoParts), Parse(kThreeParts)};
        std::vector<SceneObject *> roots;
        std::vector<std::vector<SceneObject *>> parts;
        std::vector<std::vector<AnimationPose>> rests;
        auto make = [&](int index) {
            const auto i = static_cast<float>(index);
            SceneObject &root = scene.CreateObject("Member" + std::to_string(index));
            root.GetTransform().SetPosition({std::cos(i) * 20.0f, 0.0f, std::sin(i) * 20.0f});
            // Six rest poses per definition, each tilted a little differently.
            const float rest = static_cast<float>(index % 6);
            SceneObject &body = scene.CreateObject("Body", &root);
            body.GetTransform().SetLocalPosition({0.0f, 1.0f + 0.1f * rest, 0.0f});
            body.GetTransform().SetLocalRotation(EulerToQuat({3.0f * rest, 0.0f, 0.0f}));
            SceneObject &arm = scene.CreateObject("Arm", &body);
            arm.GetTransform().SetLocalPosition({0.4f, 0.2f, 0.0f});
            arm.GetTransform().SetLocalScale(Vec3(1.0f + 0.05f * rest));
            SceneObject &hand = scene.CreateObject("Hand", &arm);
            hand.GetTransform().SetLocalRotation(EulerToQuat({0.0f, 0.0f, 7.0f * rest}));
            std::vector<SceneObject *> own{&body, &arm, &hand};
            if (dressed) {
                body.Add<BodyRenderer>()->shadowRadius = 0.5f;
                arm.Add<BodyPart>()->mesh = "capsule";
                hand.Add<BodyPart>()->mesh = "sphere";
                // Not animated itself, but below an animated part, rotated, under a squashed one.
                SceneObject &eye = scene.CreateObject("Eye", &arm);
                eye.GetTransform().SetLocalPosition({0.1f, 0.3f, 0.2f});
                eye.GetTransform().SetLocalRotation(EulerToQuat({0.0f, 30.0f, 10.0f}));
                eye.GetTransform().SetLocalScale({0.2f, 0.3f, 0.1f});
                auto *mesh = eye.Add<MeshRenderer>();
                mesh->mesh = "sphere";
                mesh->castShadow = true;
                own.push_back(&eye);
                if (index % 5 == 4)
                    hand.Add<HandMarker>();
            }
            root.Add<AnimationController>()->SetDefinition(definitions[index % 2]);
            scene.Wake({&root});
            roots.push_back(&root);
            std::vector<AnimationPose> restPoses;
            for (const SceneObject *part : own) {
                const Transform &t = part->GetTransform();
                restPoses.push_back({t.LocalPosition(), t.LocalRotation(), t.LocalScale()});
            }
            parts.push_back(std::move(own));
            rests.push_back(std::move(restPoses));
        };
        for (int i = 0; i < 16; ++i)
            make(i);
        Played played;
        for (int frame = 0; frame < 300; ++frame) {
            const float yaw = 0.02f * static_cast<float>(frame);
            view.See(glm::perspectiveLH_NO(glm::radians(60.0f), 0.5f, 0.1f, 300.0f) *
                     glm::lookAtLH(Vec3(0.0f, 5.0f, 0.0f), Vec3(std::sin(yaw), 5.0f, std::cos(yaw)), Vec3(0, 1, 0)));
            if (frame % 25 == 10)
                make(static_cast<int>(roots.size()));
            // The members of the first definition, in turn, start an attack.
            if (SceneObject *attacker = roots[static_cast<std::size_t>(frame / 20) * 2 % roots.size()];
                frame % 20 == 0 && attacker)
                attacker->Get<AnimationController>()->SetTrigger("Attack");
            if (frame == 90 || frame == 200) {
                scene.Remove(*roots[3 + static_cast<std::size_t>(frame / 100)]);
                roots[3 + static_cast<std::size_t>(frame / 100)] = nullptr;
            }
            if (frame == 60)
                roots[5]->Get<AnimationController>()->SetEnabled(false);
            if (frame == 150)
                roots[5]->Get<AnimationController>()->SetEnabled(true);
            // One member walks out of sight and back, through the middle of its state.
            if (frame == 100 || frame == 130)
                roots[6]->GetTransform().SetPosition(frame == 100 ? Vec3(0.0f, 0.0f, -200.0f) : Vec3(3, 0, 8));
            engine.RunFrame(kFrame);
            if (dressed) {
                drawing.Describe(described);
                for (const MeshItem &item : described.meshes)
                    AppendBits(played.bits, &item.model[0][0], 16);
                for (const BlobShadow &shadow : described.shadows)
                    AppendBits(played.bits, &shadow.position[0], 3);
            }
            played.posedMembers = 0;
            played.writtenMembers = 0;
            for (std::size_t m = 0; m < roots.size(); ++m) {
                if (!roots[m])
                    continue;
                const bool posed = roots[m]->Get<AnimationController>()->PosesWhereDrawn();
                (posed ? played.posedMembers : played.writtenMembers) += 1;
                bool atRest = true;
                for (std::size_t p = 0; p < parts[m].size(); ++p) {
                    const Transform &t = parts[m][p]->GetTransform();
                    if (dressed) {
                        AppendPose(played.bits, t.Position(), t.Rotation(), t.LossyScale());
                        // A member with a marker is written either way: its parts read as written.
                        if (m % 5 == 4)
                            AppendPose(played.bits, t.LocalPosition(), t.LocalRotation(), t.LocalScale());
                        const AnimationPose &rest = rests[m][p];
                        atRest = atRest && t.LocalPosition() == rest.position && t.LocalRotation() == rest.rotation &&
                                 t.LocalScale() == rest.scale;
                    } else {
                        AppendPose(played.bits, t.LocalPosition(), t.LocalRotation(), t.LocalScale());
                    }
                }
                played.unwrittenPosed += posed && atRest ? 1 : 0;
            }
        }
        return played;
    }

    static void ExpectSame(const std::vector<std::uint32_t> &own, const std::vector<std::uint32_t> &shared) {
        ASSERT_EQ(own.size(), shared.size());
        std::size_t firstDifference = own.size();
        for (std::size_t i = 0; i < own.size() && firstDifference == own.size(); ++i)
            if (own[i] != shared[i])
                firstDifference = i;
        EXPECT_EQ(firstDifference, own.size()) << "value " << firstDifference << " differs";
    }
};

TEST_F(SharedPoses, GiveEveryMemberTheBitsItsOwnPosesWouldHave) {
    const Played own = Play(false, false);
    const Played shared = Play(true, false);
    ExpectSame(own.bits, shared.bits);
    // With nothing below their parts to draw, members write them.
    EXPECT_EQ(shared.posedMembers, 0);
}

TEST_F(SharedPoses, PartsPosedWhereDrawnAreDrawnAndReadAsTheirWrittenPosesWouldBe) {
    const Played own = Play(false, true);
    const Played shared = Play(true, true);
    ExpectSame(own.bits, shared.bits);
    EXPECT_EQ(own.posedMembers, 0);
    // Members of the four shared rest sets with nothing but drawing below their parts are posed, their parts left
    // at rest; those of the other rest sets and those with a marker below a hand are written.
    EXPECT_GT(shared.posedMembers, 4);
    EXPECT_GT(shared.writtenMembers, 4);
    EXPECT_GT(shared.unwrittenPosed, 300);
}

// A posed part's slot taken by a plain object: its world values are its own.
TEST(PosedParts, ASlotAPosedPartLeftServesAPlainObject) {
    Engine engine;
    Scene &scene = engine.GetScene();
    SceneObject &root = scene.CreateObject("Member");
    SceneObject &body = scene.CreateObject("Body", &root);
    body.GetTransform().SetLocalPosition({0, 1, 0});
    body.Add<BodyRenderer>();
    SceneObject &arm = scene.CreateObject("Arm", &body);
    arm.Add<BodyPart>();
    auto *animator = root.Add<AnimationController>();
    animator->SetDefinition(Parse(kTwoParts));
    scene.Wake({&root});
    ASSERT_TRUE(animator->PosesWhereDrawn());
    engine.RunFrame(kFrame);
    engine.RunFrame(kFrame);
    EXPECT_EQ(body.GetTransform().LocalPosition(), Vec3(0, 1, 0)) << "left unwritten";
    EXPECT_NE(body.GetTransform().Position(), Vec3(0, 1, 0)) << "read as animated";
    scene.Remove(root);
    engine.RunFrame(kFrame);
    // Slots are taken again last freed first: these land where the member's parts were.
    SceneObject &holder = scene.CreateObject("Holder");
    holder.GetTransform().SetPosition({5, 0, 0});
    SceneObject *children[3];
    for (SceneObject *&child : children) {
        child = &scene.CreateObject("Child", &holder);
        child->GetTransform().SetLocalPosition({0, 2, 0});
    }
    for (SceneObject *child : children) {
        EXPECT_EQ(child->GetTransform().Position(), Vec3(5, 2, 0));
        EXPECT_EQ(child->GetTransform().PosedFrom(), 0);
    }
}

} // namespace
