/*
 * Drives an animation controller through a real engine and scene, frame by frame, and checks which
 * state it is in and how it poses the named child objects. A definition is parsed from JSON text
 * and handed to the controller; bools and triggers then steer its states, and the current state's
 * clip moves the parts away from their rest pose. Further tests feed malformed definitions to the
 * parser and compare the messages, and the last one loads definitions by name through a content
 * library that shares parsed files. Expected poses depend on the fixed frame length and on the
 * clip numbers in the character text, so a change to either shifts them.
 */
#include "platform/animation/AnimationController.h"
#include "platform/animation/AnimationLibrary.h"
#include "platform/content/ContentLibrary.h"
#include "platform/core/Engine.h"
#include "platform/core/Log.h"
#include "support/CaseName.h"
#include "support/TempContent.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Sixty frames make one second, which turns the frame counts below into clip times: 30 frames are
// 0.5 s.
constexpr float kFrame = 1.0f / 60.0f;

// A character: idles (the body bobs), runs (the arm swings), attacks once and goes back to idle, dies from any state
// (the whole character tips over).
constexpr const char *kCharacter = R"({
  // comments are allowed in content
  "bools": ["IsRunning"],
  "triggers": ["Attack", "Death"],
  "default": "Idle",
  "clips": {
    "idle": {"duration": 1, "channels": [{"path": "Body", "kind": "bob", "amplitude": 0.5, "frequency": 1, "phase": 0.25}]},
    "run": {"duration": 0.5, "channels": [{"path": "Body/Arm", "kind": "swing", "amplitude": 30, "frequency": 2, "phase": 0.25}]},
    "attack": {"duration": 0.25, "loop": false, "channels": [{"path": "Body/Arm", "kind": "tilt", "amplitude": 90}]},
    "die": {"duration": 0.5, "loop": false, "channels": [{"path": "", "kind": "tilt", "axis": [0, 0, 1], "amplitude": 90}]}
  },
  "states": {
    "Idle": {"clip": "idle", "transitions": [{"to": "Run", "bool": "IsRunning"}, {"to": "Attack", "trigger": "Attack"}]},
    "Run": {"clip": "run", "transitions": [{"to": "Idle", "bool": "IsRunning", "value": false}]},
    "Attack": {"clip": "attack", "next": "Idle"},
    "Death": {"clip": "die"}
  },
  "anyState": [{"to": "Death", "trigger": "Death"}]
})";

// A parse fault is recorded as a test failure with its message and gives a null definition, so the
// failure names the cause before later checks fail.
std::shared_ptr<const AnimationDefinition> Parse(const char *text) {
    auto parsed = ParseAnimationDefinition("animation/character.json", text);
    EXPECT_TRUE(parsed) << parsed.Fault().message;
    return parsed ? parsed.Value() : nullptr;
}

// The members depend on their order: the scene comes from the engine, the objects from the scene,
// and body and arm from their parents. Moving one above what it is built from would use a
// reference before it is set.
class AnimationFixture : public ::testing::Test {
protected:
    Engine engine;
    Scene &scene = engine.GetScene();
    SceneObject &character = scene.CreateObject("Character");
    SceneObject &body = scene.CreateObject("Body", &character);
    SceneObject &arm = scene.CreateObject("Arm", &body);
    AnimationController &animator = *character.Add<AnimationController>();

    // The children get their places before the definition is set and the character wakes, so that
    // these positions are the rest pose the clips move from and return to.
    void SetUp() override {
        body.GetTransform().SetLocalPosition({0, 1, 0});
        arm.GetTransform().SetLocalPosition({0.4f, 0.2f, 0});
        animator.SetDefinition(Parse(kCharacter));
        scene.Wake({&character});
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            engine.RunFrame(kFrame);
    }
    // The size of the turn in degrees, without its axis or direction: a swing of 30 degrees either
    // way reads as 30.
    float ArmAngle() const { return glm::degrees(glm::angle(arm.GetTransform().LocalRotation())); }
};

TEST_F(AnimationFixture, TransitionsFollowBoolsAndTriggers) {
    struct Step {
        const char *action; // "bool+", "bool-", "trigger:<name>", or "" to only run frames
        int frames;
        const char *state;
    };
    // The attack clip lasts 0.25 s, or 15 frames. After 1 + 10 frames it is still playing, and
    // after 21 the controller has gone on to Idle.
    const struct {
        const char *name;
        std::vector<Step> steps;
    } cases[] = {
        {"starts in the default state", {{"", 1, "Idle"}}},
        {"bool on and off", {{"bool+", 1, "Run"}, {"", 5, "Run"}, {"bool-", 1, "Idle"}}},
        {"attack plays once then goes back", {{"trigger:Attack", 1, "Attack"}, {"", 10, "Attack"}, {"", 10, "Idle"}}},
        // A trigger that finds no transition waits: it fires once a state can take it.
        {"trigger waits for a state that takes it",
         {{"bool+", 1, "Run"}, {"trigger:Attack", 3, "Run"}, {"bool-", 1, "Idle"}, {"", 1, "Attack"}}},
        {"any state", {{"bool+", 1, "Run"}, {"trigger:Death", 1, "Death"}, {"bool-", 30, "Death"}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Setting the definition again returns the controller to its default state. Without that a
        // case would begin where the last one ended: the waiting trigger leaves it in Attack, from
        // where the next case could not go straight to Run.
        animator.SetDefinition(Parse(kCharacter));
        for (const Step &step : c.steps) {
            // Made a string so that the comparisons below look at the text and not at pointer
            // values.
            const std::string action = step.action;
            // The part after "trigger:", which is 8 characters long, is the trigger's name. An
            // empty action matches neither branch and just lets the frames run.
            if (action == "bool+" || action == "bool-")
                animator.SetBool("IsRunning", action == "bool+");
            else if (action.rfind("trigger:", 0) == 0)
                animator.SetTrigger(action.substr(8));
            Frames(step.frames);
            EXPECT_EQ(animator.CurrentState(), step.state) << "after " << step.action;
        }
    }
}

// The idle bob runs once a second from phase 0.25, its crest. Half a second later it stands at
// 0.75 of the cycle, so the body is at 1 - 0.5 = 0.5.
TEST_F(AnimationFixture, ClipsMoveNamedChildrenFromTheirRestPose) {
    // Idle: half a cycle after a crest the body is at the trough, the arm untouched.
    Frames(30);
    EXPECT_NEAR(body.GetTransform().LocalPosition().y, 0.5f, 1e-3f);
    EXPECT_NEAR(ArmAngle(), 0.0f, 1e-3f);
    // Run: the body is back at rest and the arm swings to its full amplitude a quarter of a swing in.
    animator.SetBool("IsRunning", true);
    // The run's phase of 0.25 starts the swing at its peak, so the first frame in the new state
    // already shows the full 30 degrees. The same frame must also undo the idle clip's offset,
    // which is why the body is compared exactly with its rest position.
    Frames(1);
    EXPECT_EQ(body.GetTransform().LocalPosition(), Vec3(0, 1, 0));
    EXPECT_NEAR(ArmAngle(), 30.0f, 0.5f);
    EXPECT_EQ(arm.GetTransform().LocalPosition(), Vec3(0.4f, 0.2f, 0));
    // The character's own transform is never written by clips that do not name it.
    character.GetTransform().SetPosition({5, 0, 5});
    Frames(5);
    EXPECT_EQ(character.GetTransform().Position(), Vec3(5, 0, 5));
}

// The controller keeps its parts from frame to frame: a part that went, and whatever is made in its slot after it,
// are never written again.
TEST_F(AnimationFixture, APartThatWentIsNotWrittenNorIsTheObjectMadeInItsSlot) {
    animator.SetBool("IsRunning", true);
    Frames(3);
    ASSERT_GT(ArmAngle(), 1.0f) << "the run swings the arm";
    // The id is copied while the arm still exists, since after the removal the reference no longer
    // leads to that object.
    const SlotId armId = arm.Id();
    scene.Remove(arm);
    // A frame passes between removal and creation, so the slot and its memory are free by the time
    // the new object is made.
    Frames(1);
    SceneObject &next = scene.CreateObject("Arm", &body);
    ASSERT_EQ(next.Id().index, armId.index) << "the arm's slot is reused";
    // Compares addresses without reading the removed object. With index and memory both reused,
    // neither a kept pointer nor the slot's index alone could tell the new arm from the old one.
    ASSERT_EQ(&next, &arm) << "and so is its memory";
    const Quat still = next.GetTransform().LocalRotation();
    Frames(10);
    EXPECT_EQ(next.GetTransform().LocalRotation(), still) << "the new object is not the part";
    // Going back to Idle is the second chance for a stale write, because leaving the run puts its
    // parts back at rest. The 30 frames also take the body's bob down to about its trough.
    animator.SetBool("IsRunning", false);
    Frames(30);
    EXPECT_NEAR(body.GetTransform().LocalPosition().y, 0.5f, 0.05f) << "the parts still there still play";
    EXPECT_EQ(next.GetTransform().LocalRotation(), still);
}

// The death clip's path is empty, which stands for the character itself. Its tilt must be added to
// the position and facing the character has when the clip starts, not to those it had when it was
// created.
TEST_F(AnimationFixture, AClipOnTheObjectItselfStartsFromWhereItStands) {
    const Quat facing = glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0));
    character.GetTransform().SetPositionAndRotation({3, 0, 3}, facing);
    animator.SetTrigger("Death");
    Frames(40); // past the clip's 0.5 s: it holds its last pose
    // The tilt stands on the right of the product, so it turns about the character's own z axis
    // after the facing is applied. The other order would tip it about the world's z axis.
    const Quat expected = facing * glm::angleAxis(glm::radians(90.0f), Vec3(0, 0, 1));
    EXPECT_NEAR(glm::angle(character.GetTransform().Rotation() * glm::inverse(expected)), 0.0f, 1e-3f);
    EXPECT_EQ(character.GetTransform().Position(), Vec3(3, 0, 3));
}

TEST_F(AnimationFixture, ADisabledControllerKeepsItsParametersButPlaysNothing) {
    // Ten frames are a sixth of a second, so the bob is about 0.42 through its cycle and the body
    // near 1.25. Without this offset the return to rest below would prove nothing.
    Frames(10); // the body is off its rest
    ASSERT_GT(std::fabs(body.GetTransform().LocalPosition().y - 1.0f), 0.1f);
    // No frame runs before the next check: switching the controller off must itself put the parts
    // back at rest.
    animator.SetEnabled(false);
    EXPECT_EQ(body.GetTransform().LocalPosition(), Vec3(0, 1, 0));
    // The bool is stored while the controller is off but moves no state. Once it is on again, the
    // first frame acts on the stored value and enters Run.
    animator.SetBool("IsRunning", true);
    Frames(10);
    EXPECT_EQ(animator.CurrentState(), "Idle");
    EXPECT_EQ(body.GetTransform().LocalPosition(), Vec3(0, 1, 0));
    EXPECT_TRUE(animator.GetBool("IsRunning"));
    animator.SetEnabled(true);
    Frames(1);
    EXPECT_EQ(animator.CurrentState(), "Run");
}

// Parameter names are matched by exact case and by kind, so "isRunning" is unknown beside
// "IsRunning", and a bool call cannot reach the trigger "Attack". Five rounds must leave a single
// message for each of the three names.
TEST_F(AnimationFixture, UnknownParametersAreLoggedOncePerNameAndIgnored) {
    LogCapture log;
    for (int i = 0; i < 5; ++i) {
        animator.SetBool("isRunning", true); // the dashing enemy's spelling, on a controller without it
        animator.SetTrigger("Dance");
        animator.SetBool("Attack", true); // a trigger is not a bool
        Frames(1);
    }
    EXPECT_EQ(log.Count("\"isRunning\""), 1);
    EXPECT_EQ(log.Count("\"Dance\""), 1);
    EXPECT_EQ(log.Count("\"Attack\""), 1);
    // Idle has a transition on the Attack trigger and one on IsRunning, so a call that had got
    // through would have moved the controller out of Idle.
    EXPECT_EQ(animator.CurrentState(), "Idle");
    EXPECT_FALSE(animator.GetBool("IsRunning"));
}

// The error is a piece of the expected message, not necessarily all of it, which lets a row leave
// out the file name or the list of known names.
struct ParseCase {
    const char *name;
    const char *json;
    const char *error;
};

// Rows name the place down to the list index and, where the message offers them, the valid
// choices. In the first row the text is 12 characters long, so column 13 is the point just past
// its end where more was expected.
const ParseCase kParseErrors[] = {
    {"syntax", R"({"states": {)", "animation/bad.json: line 1, column 13: syntax error"},
    {"unknown bool in a transition",
     R"({"bools": ["IsRunning"], "default": "Idle", "states": {"Idle": {"transitions": [{"to": "Idle", "bool": "IsRuning"}]}}})",
     "animation/bad.json: state \"Idle\": transitions[0]: bool: unknown bool \"IsRuning\" (bools: IsRunning)"},
    {"trigger used as a bool",
     R"({"triggers": ["Attack"], "default": "A", "states": {"A": {"transitions": [{"to": "A", "bool": "Attack"}]}}})",
     "state \"A\": transitions[0]: bool: unknown bool \"Attack\""},
    {"unknown trigger in any state",
     R"({"default": "A", "states": {"A": {}}, "anyState": [{"to": "A", "trigger": "Death"}]})",
     "animation/bad.json: anyState[0]: trigger: unknown trigger \"Death\" (triggers: none)"},
    {"transition to nowhere",
     R"({"triggers": ["T"], "default": "A", "states": {"A": {"transitions": [{"to": "B", "trigger": "T"}]}}})",
     "state \"A\": transitions[0]: to: unknown state \"B\" (states: A)"},
    {"transition without condition", R"({"default": "A", "states": {"A": {"transitions": [{"to": "A"}]}}})",
     "needs either \"trigger\" or \"bool\""},
    {"unknown default", R"({"default": "Walk", "states": {"A": {}}})", "default: unknown state \"Walk\""},
    {"no states", R"({"default": "A", "states": {}})", "states: expected an object of at least one state"},
    {"unknown clip", R"({"default": "A", "states": {"A": {"clip": "idle"}}})", "state \"A\": clip: unknown clip"},
    {"unknown next", R"({"default": "A", "states": {"A": {"next": "B"}}})", "state \"A\": next: unknown state \"B\""},
    {"misspelt field", R"({"default": "A", "states": {"A": {"transition": []}}})",
     "state \"A\": transition: unknown field (known: clip, next, transitions)"},
    {"unknown channel kind",
     R"({"default": "A", "clips": {"c": {"channels": [{"kind": "wobble"}]}}, "states": {"A": {"clip": "c"}}})",
     "clip \"c\": channels[0].kind: expected bob, swing, spin, squash, tilt or move, got \"wobble\""},
    {"looping clip of no length", R"({"default": "A", "clips": {"c": {"duration": 0}}, "states": {"A": {}}})",
     "clip \"c\": duration: must be positive"},
    {"zero axis",
     R"({"default": "A", "clips": {"c": {"channels": [{"kind": "spin", "axis": [0, 0, 0]}]}}, "states": {"A": {}}})",
     "channels[0].axis: must not be zero"},
    {"amplitude as text",
     R"({"default": "A", "clips": {"c": {"channels": [{"kind": "bob", "amplitude": "big"}]}}, "states": {"A": {}}})",
     "channels[0].amplitude: expected a number, got \"big\""},
    {"name listed twice", R"({"bools": ["A", "A"], "default": "A", "states": {"A": {}}})",
     "bools: \"A\" is listed twice"},
};

class AnimationParseErrors : public ::testing::TestWithParam<ParseCase> {};

TEST_P(AnimationParseErrors, NameTheFileAndThePlace) {
    auto parsed = ParseAnimationDefinition("animation/bad.json", GetParam().json);
    ASSERT_FALSE(parsed);
    EXPECT_NE(parsed.Fault().message.find(GetParam().error), std::string::npos) << parsed.Fault().message;
    // A backward search limited to position 0 can match just at the start, so this demands that
    // the message opens with the file's name, even for rows whose expected text omits it.
    EXPECT_EQ(parsed.Fault().message.rfind("animation/bad.json: ", 0), 0u) << parsed.Fault().message;
}

INSTANTIATE_TEST_SUITE_P(Animation, AnimationParseErrors, ::testing::ValuesIn(kParseErrors), uitest::CaseName());

TEST(AnimationLibrary, ParsesEachFileOncePerContentLibraryAndLoadsByTheControllerField) {
    uitest::TempContent files;
    files.Write("animation/character.json", kCharacter);
    files.Write("animation/broken.json", "{");
    ContentLibrary content(files.Folder());
    Engine engine;
    UseContent(engine, content);

    // This result is kept to the end of the test. While it holds the definition, the address
    // cannot be reused, which makes the pointer comparisons below meaningful, the last one
    // included.
    auto first = LoadAnimationDefinition(content, "character");
    ASSERT_TRUE(first) << first.Fault().message;
    EXPECT_EQ(first.Value().get(), LoadAnimationDefinition(content, "character").Value().get());
    // The caller passes a bare name, and the fault must give the full path that was looked for,
    // with folder and extension.
    auto missing = LoadAnimationDefinition(content, "nobody");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.Fault().message.find("animation/nobody.json"), std::string::npos);

    // The controller field: checked at load (the file parses, every animated path exists) and played at creation.
    Scene &scene = engine.GetScene();
    SceneObject &hero = scene.CreateObject("Hero");
    SceneObject &heroBody = scene.CreateObject("Body", &hero);
    scene.CreateObject("Arm", &heroBody);
    AnimationController &animator = *hero.Add<AnimationController>();
    // The name is set before the object wakes, because waking is when the controller loads its
    // definition and enters the default state.
    animator.controller = "character";
    EXPECT_TRUE(animator.CheckContent());
    scene.Wake({&hero});
    EXPECT_EQ(animator.CurrentState(), "Idle");
    // The same pointer as the direct load gave: controllers that name one file share a single
    // parsed definition.
    EXPECT_EQ(animator.Definition(), first.Value().get());

    // Blob has no children, so the definition parses but its clips find no Body to move. The fault
    // names the field, the file, the missing path and the object.
    SceneObject &blob = scene.CreateObject("Blob");
    AnimationController &armless = *blob.Add<AnimationController>();
    armless.controller = "character";
    EXPECT_EQ(armless.CheckContent().Fault().message,
              "controller: animation/character.json animates \"Body\", which Blob does not have");
    armless.controller = "broken";
    EXPECT_NE(armless.CheckContent().Fault().message.find("controller: animation/broken.json: line 1"),
              std::string::npos);
    // After forgetting, the next load must parse the file again and give a new object, while the
    // definition held above stays alive through its owners.
    ForgetAnimationDefinitions(content);
    EXPECT_NE(LoadAnimationDefinition(content, "character").Value().get(), first.Value().get());
}

} // namespace
