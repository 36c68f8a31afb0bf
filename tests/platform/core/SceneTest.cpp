/*
 * Runs a real Engine and its Scene through wakes, frames, removals and copies, and checks the
 * outcome mostly by the order of calls that probe behaviours write down. A probe appends
 * "label.step" to one shared list, which Take empties and returns, so a check sees just what
 * happened since the last Take. The usual path is to make objects, wake them, drop the calls made
 * so far, run frames of a chosen length and compare the list with the expected strings. Hooks such
 * as onFrame let a test act from inside a step, while the scene is still walking its behaviours.
 * Other tests look at references, searches, names and transforms directly.
 */
#include "platform/core/Engine.h"
#include "support/Probes.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace platform;
using probes::Calls;
using probes::Probe;

namespace {

// Shorter than the 0.02 s physics step, so a first frame of this length runs no physics step;
// tests that expect physics calls in a given frame pass 0.02 or Time::kPhysicsStep instead.
constexpr float kFrame = 1.0f / 60.0f;

// Gives each test its own engine. `scene` is a reference into `engine`, so `engine` has to stay
// declared before it.
struct SceneFixture : ::testing::Test {
    Engine engine;
    Scene &scene = engine.GetScene();
    // The call list is shared by the whole process, not owned by the engine, so what an earlier
    // test left in it would show up in this test's first comparison.
    void SetUp() override { Calls().clear(); }

    // The object is made but not woken: no call is recorded for it until the test wakes it or a
    // parent of it. The label is both the object's name and the prefix of its recorded calls.
    Probe &MakeProbe(const char *label, SceneObject *parent = nullptr) {
        SceneObject &o = scene.CreateObject(label, parent);
        Probe *p = o.Add<Probe>();
        p->label = label;
        return *p;
    }
    // Waking a root wakes its children with it, so a tree needs one call with its root.
    void Wake(SceneObject &o) { scene.Wake({&o}); }
};

// Swapping leaves the shared list empty, so two calls in a row give the calls once and then
// nothing. Many tests call it just to discard the set-up calls.
std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(Calls());
    return out;
}

using Strings = std::vector<std::string>;

// Only the parent is handed to Wake, and the child is reached through it. Both creation set-ups
// come before either enable, so an enable step can rely on its whole tree being created.
TEST_F(SceneFixture, LevelWakeRunsEveryCreationSetUpBeforeEnableAndFirstFrame) {
    Probe &a = MakeProbe("a");
    Probe &b = MakeProbe("b", &a.Object());
    scene.Wake({&a.Object()});
    EXPECT_EQ(Take(), (Strings{"a.create", "b.create", "a.enable", "b.enable"}));
    (void)b;
    // The first-frame set-up waits for a frame rather than running in Wake. No physics call
    // appears because 1/60 s does not fill a 0.02 s step.
    engine.RunFrame(kFrame);
    EXPECT_EQ(Take(), (Strings{"a.first", "b.first", "a.frame", "b.frame", "a.late", "b.late"}));
}

// Physics runs on banked game time, not once a frame: the first frame banks about 0.0167 s and
// takes no step, the second brings it to 0.0333 s, takes one step and keeps 0.0133 s.
TEST_F(SceneFixture, PhysicsStepsFollowTheAccumulatorAndStopAtTimeScaleZero) {
    Probe &a = MakeProbe("a");
    Wake(a.Object());
    Take();
    int steps = 0;
    a.onPhysics = [&](Probe &) { ++steps; };
    for (int i = 0; i < 60; ++i)
        engine.RunFrame(kFrame);
    EXPECT_EQ(steps, 50); // one second of 0.02 s steps
    // Frames still run at scale zero, but they add no game time, so the bank never fills.
    engine.SetTimeScale(0.0f);
    steps = 0;
    for (int i = 0; i < 60; ++i)
        engine.RunFrame(kFrame);
    EXPECT_EQ(steps, 0);
    EXPECT_EQ(engine.GetTime().frameTime, 0.0f);
}

// The numbers tell the order of the two operations apart: 2 s is cut to 1/3 s and then halved to
// 1/6 s, whereas scaling first would give 1 s, cut to 1/3 s. The unscaled time is left uncut.
TEST_F(SceneFixture, FrameTimeIsClampedAndScaled) {
    engine.SetTimeScale(0.5f);
    engine.RunFrame(2.0f);
    EXPECT_FLOAT_EQ(engine.GetTime().frameTime, (1.0f / 3.0f) * 0.5f);
    EXPECT_FLOAT_EQ(engine.GetTime().unscaledFrameTime, 2.0f);
}

// One moment of spawning with the whole call list expected of two frames: the one in which the
// copy is made and the one after. "s" is the spawner and "n" the copy.
struct SpawnCase {
    const char *name;
    const char *when; // which callback of the spawner spawns
    Strings frameOne;
    Strings frameTwo;
};

// A frame of exactly one physics step, so each case shows every step of the frame.
TEST(SpawnTiming, SpawnedBehaviourGetsItsFirstFrameSetUpAtTheStatedStep) {
    // In all three cases create and enable run inside Spawn itself. The first-frame set-up comes
    // at the next chance: a copy made in the frame step has missed it and sits out the late step,
    // one made in a physics step gets it before the frame step, and one made during first-frame
    // set-ups gets it in that same pass, in time for physics.
    const SpawnCase cases[] = {
        {"in a frame step",
         "frame",
         {"s.first", "s.physics", "s.frame", "n.create", "n.enable", "s.late"},
         {"n.first", "s.physics", "n.physics", "s.frame", "n.frame", "s.late", "n.late"}},
        {"in a physics step",
         "physics",
         {"s.first", "s.physics", "n.create", "n.enable", "n.first", "s.frame", "n.frame", "s.late", "n.late"},
         {"s.physics", "n.physics", "s.frame", "n.frame", "s.late", "n.late"}},
        {"in a first-frame set-up",
         "first",
         {"s.first", "n.create", "n.enable", "n.first", "s.physics", "n.physics", "s.frame", "n.frame", "s.late",
          "n.late"},
         {"s.physics", "n.physics", "s.frame", "n.frame", "s.late", "n.late"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case, so no banked physics time or leftover object from the
        // previous case shifts the steps.
        Engine engine;
        Scene &s = engine.GetScene();
        // Made as a template, so it takes no part in frames and records nothing; each "n" call
        // comes from the copy.
        SceneObject &templ = s.CreateObject("t", nullptr, true);
        templ.Add<Probe>()->label = "n";
        SceneObject &so = s.CreateObject("s");
        Probe *spawner = so.Add<Probe>();
        spawner->label = "s";
        // The frame and physics hooks run again in the second frame, and without this flag they
        // would spawn a second "n" there.
        bool done = false;
        auto spawn = [&](Probe &) {
            if (!done)
                s.Spawn(templ, {}, Quat(1, 0, 0, 0));
            done = true;
        };
        // A std::string, so that the comparisons below compare text and not pointers. They pick
        // the one hook that receives the spawning function.
        const std::string when = c.when;
        (when == "frame" ? spawner->onFrame : when == "physics" ? spawner->onPhysics : spawner->onFirstFrame) = spawn;
        s.Wake({&so});
        // Drops the spawner's own create and enable calls, so the first expected list can begin
        // with "s.first".
        Calls().clear();
        engine.RunFrame(0.02f);
        EXPECT_EQ(Take(), c.frameOne);
        engine.RunFrame(0.02f);
        EXPECT_EQ(Take(), c.frameTwo);
    }
}

// Switching off and on again repeats neither the creation set-up nor the first-frame set-up: just
// enable comes back, and the steps go on.
TEST_F(SceneFixture, DisableAndEnableCallTheEnableStepsAndStopFrames) {
    Probe &a = MakeProbe("a");
    Wake(a.Object());
    // Gets the first-frame set-up out of the way, so that its absence from the later lists means
    // it was not repeated.
    engine.RunFrame(0.02f);
    Take();
    a.Object().SetOwnActive(false);
    engine.RunFrame(0.02f);
    EXPECT_EQ(Take(), (Strings{"a.disable"}));
    a.Object().SetOwnActive(true);
    engine.RunFrame(0.02f);
    EXPECT_EQ(Take(), (Strings{"a.enable", "a.physics", "a.frame", "a.late"}));
    // Disabling the component alone, with its object still active, gives the same disable call and
    // stops the steps too.
    a.SetEnabled(false);
    engine.RunFrame(0.02f);
    EXPECT_EQ(Take(), (Strings{"a.disable"}));
}

// Waking an inactive object records nothing and a frame does not change that. The later activation
// makes up for it at once: create and enable are there before another frame runs.
TEST_F(SceneFixture, InactiveObjectGetsCreationSetUpWhenFirstActivated) {
    Probe &a = MakeProbe("a");
    a.Object().SetOwnActive(false);
    Wake(a.Object());
    engine.RunFrame(kFrame);
    EXPECT_TRUE(Take().empty());
    a.Object().SetOwnActive(true);
    EXPECT_EQ(Take(), (Strings{"a.create", "a.enable"}));
}

// Each step goes to the behaviours that override it, in creation order whatever their classes, also after some in
// the middle were removed; roots keep their creation order the same way.
TEST_F(SceneFixture, StepsAndRootsKeepCreationOrderAcrossClassesAndRemovals) {
    // Classes alternate on purpose of the check: a walk that went class by class would put
    // "f.frame" and "g.frame" side by side instead of around "b.frame".
    Probe &a = MakeProbe("a");
    SceneObject &f = scene.CreateObject("f");
    f.Add<probes::FrameOnlyProbe>()->label = "f";
    SceneObject &b = scene.CreateObject("b");
    b.Add<probes::DerivedProbe>()->label = "b";
    SceneObject &g = scene.CreateObject("g");
    g.Add<probes::FrameOnlyProbe>()->label = "g";
    scene.Wake({&a.Object(), &f, &b, &g});
    Take();
    engine.RunFrame(Time::kPhysicsStep);
    EXPECT_EQ(Take(), (Strings{"a.first", "b.first", "a.physics", "b.physics", "a.frame", "f.frame", "b.frame",
                               "g.frame", "a.late", "b.late"}));
    // One from the middle and the first one, so both the order after a gap and the start of the
    // list are covered.
    scene.Remove(f);
    scene.Remove(a.Object());
    // The removals take effect at the end of this frame, so its calls are dropped and the next
    // frame is the one compared.
    engine.RunFrame(Time::kPhysicsStep);
    Take();
    // May be given a slot that a removed object freed, yet has to come last in both the steps and
    // the roots.
    SceneObject &h = scene.CreateObject("h");
    h.Add<probes::FrameOnlyProbe>()->label = "h";
    scene.Wake({&h});
    engine.RunFrame(Time::kPhysicsStep);
    EXPECT_EQ(Take(), (Strings{"b.physics", "b.frame", "g.frame", "h.frame", "b.late"}));
    std::vector<SceneObject *> roots;
    scene.Roots(roots);
    EXPECT_EQ(roots, (std::vector<SceneObject *>{&b, &g, &h}));
}

// A crowd loses a few members a frame: the places they leave stay open for a while, and every walk must still see
// the survivors, and only them, in the order they were made, before and after the places close.
TEST_F(SceneFixture, WalksKeepCreationOrderWhileTheGapsOfRemovalsWaitToClose) {
    // Keeps the creation index of each object, so a member can still be addressed by number after
    // others are gone.
    std::vector<SceneObject *> made;
    for (int i = 0; i < 12; ++i) {
        const std::string name = "m" + std::to_string(i);
        SceneObject &o = scene.CreateObject(name);
        o.Add<probes::FrameOnlyProbe>()->label = name;
        made.push_back(&o);
    }
    scene.Wake(made);
    engine.RunFrame(Time::kPhysicsStep);
    std::vector<std::string> alive;
    for (int i = 0; i < 12; ++i)
        alive.push_back("m" + std::to_string(i));
    // Compares both walks with `alive`: the frame step through the recorded calls, where
    // "m4.frame" is cut to "m4", and the roots through their names. It runs a frame of its own, so
    // gaps are also checked one frame after they opened.
    const auto expectWalks = [&](const char *when) {
        Take();
        engine.RunFrame(Time::kPhysicsStep);
        Strings frames;
        for (const std::string &call : Take())
            frames.push_back(call.substr(0, call.find('.')));
        EXPECT_EQ(frames, alive) << when;
        std::vector<SceneObject *> roots;
        scene.Roots(roots);
        Strings names;
        for (const SceneObject *root : roots)
            names.push_back(root->Name());
        EXPECT_EQ(names, alive) << when;
    };
    // One removal a frame stays under a quarter of the list for two frames; the third closes the places.
    for (int i : {5, 0, 11}) {
        // Takes one from the middle, then the first, then the last. That is 1 and 2 gaps of 12
        // places, then 3 of 12, which reaches the quarter.
        scene.Remove(*made[static_cast<std::size_t>(i)]);
        engine.RunFrame(Time::kPhysicsStep);
        alive.erase(std::find(alive.begin(), alive.end(), "m" + std::to_string(i)));
        expectWalks("after a removal");
        EXPECT_EQ(scene.FindByName("m" + std::to_string(i)), nullptr);
    }
    // A root made a child leaves a place too; a new root goes after every survivor.
    made[3]->SetParent(made[4]);
    // Leaves the expected roots. The frame walk still has m3, so it is put back before m4 for that
    // comparison and taken out again for the roots: m1, m2, m3, m4, m6 to m10, late.
    alive.erase(std::find(alive.begin(), alive.end(), "m3"));
    SceneObject &late = scene.CreateObject("late");
    late.Add<probes::FrameOnlyProbe>()->label = "late";
    scene.Wake({&late});
    Take();
    engine.RunFrame(Time::kPhysicsStep);
    alive.push_back("late");
    alive.insert(std::find(alive.begin(), alive.end(), "m4"), "m3");
    Strings frames;
    for (const std::string &call : Take())
        frames.push_back(call.substr(0, call.find('.')));
    EXPECT_EQ(frames, alive) << "m3 steps where it was made, among the behaviours";
    alive.erase(std::find(alive.begin(), alive.end(), "m3"));
    std::vector<SceneObject *> roots;
    scene.Roots(roots);
    Strings names;
    for (const SceneObject *root : roots)
        names.push_back(root->Name());
    EXPECT_EQ(names, alive) << "m3 is no root any more";
}

// A step group: the first member the walk calls in a frame takes the step for all (it marks the group) and the walk
// passes the others by for the rest of that frame. Which member leads follows the walk's own rules as they stand when
// it gets there: creation order among every behaviour, being active, having had the first-frame set-up.
TEST_F(SceneFixture, AStepGroupIsTakenByTheFirstMemberTheWalkCalls) {
    // The scene works with the addresses of these two groups and reads their marks during the
    // walk, so both have to stay alive and in place while frames run.
    Scene::StepGroup group;
    Scene::StepGroup late;
    bool marks = true;
    // Puts a probe into both groups, but its hook marks just the frame group. The late group
    // therefore stays untaken until the test marks it by hand.
    const auto join = [&](Probe &p) {
        scene.SetStepGroup(p, Scene::Step::Frame, &group);
        scene.SetStepGroup(p, Scene::Step::LateFrame, &late);
        p.onFrame = [&](Probe &) {
            // Storing the current frame number is what takes the step. The mark wears off by
            // itself, since the next frame has another number.
            if (marks)
                group.steppedFrame = engine.GetTime().frameCount;
        };
    };
    // The return type is spelled out because a lambda would otherwise return a copy of the probe
    // instead of the one in the scene.
    const auto member = [&](const char *label) -> Probe & {
        Probe &p = MakeProbe(label);
        join(p);
        return p;
    };
    // Outsiders a and b stand before and between the members, which shows that passing members by
    // does not disturb the rest of the order.
    Probe &a = MakeProbe("a");
    Probe &m1 = member("m1");
    Probe &m2 = member("m2");
    Probe &b = MakeProbe("b");
    Probe &m3 = member("m3");
    scene.Wake({&a.Object(), &m1.Object(), &m2.Object(), &b.Object(), &m3.Object()});
    // Runs exactly one frame and keeps the labels of one step, in call order. Each use below
    // therefore moves the frame count on by one.
    const auto stepped = [&](const char *step) {
        engine.RunFrame(kFrame);
        Strings out;
        for (const std::string &call : Take())
            if (call.ends_with(step))
                out.push_back(call.substr(0, call.find('.')));
        return out;
    };
    // m1 is reached first and marks the group, so m2 and m3 are passed by.
    EXPECT_EQ(stepped(".frame"), (Strings{"a", "m1", "b"}));
    marks = false;
    EXPECT_EQ(stepped(".frame"), (Strings{"a", "m1", "m2", "b", "m3"})) << "unmarked, every member steps";
    marks = true;
    // a steps before m1, so the change is made in the same walk that would have reached m1. The
    // lead is decided on arrival, not at the start of the frame.
    a.onFrame = [&](Probe &) { m1.Object().SetOwnActive(false); };
    EXPECT_EQ(stepped(".frame"), (Strings{"a", "m2", "b"})) << "made inactive earlier in the walk, m1 is passed over";
    a.onFrame = [&](Probe &) { scene.Remove(m2.Object()); };
    EXPECT_EQ(stepped(".frame"), (Strings{"a", "m2", "b"})) << "removed in the walk, m2 steps until the frame ends";
    a.onFrame = nullptr;
    // m1 is inactive and m2 is gone by now, which leaves m3 to lead. The new member joins and
    // wakes during the walk but has not had its first-frame set-up, so it does not step yet.
    b.onFrame = [&](Probe &) {
        Probe &n = MakeProbe("n");
        join(n);
        Wake(n.Object());
    };
    EXPECT_EQ(stepped(".frame"), (Strings{"a", "b", "m3"})) << "a member made after another behaviour leads";
    // Cleared before the next frame, or b would make another "n".
    b.onFrame = nullptr;
    EXPECT_EQ(stepped(".frame"), (Strings{"a", "b", "m3"})) << "n, made in the walk, joined the group";
    marks = false;
    // With no marks made, n steps as well, which proves that it was the group that held it back a
    // frame earlier.
    EXPECT_EQ(stepped(".frame"), (Strings{"a", "b", "m3", "n"}));
    marks = true;
    // Enough removals to close the places: the groups move with their behaviours.
    m1.Object().SetOwnActive(true);
    scene.Remove(a.Object());
    scene.Remove(b.Object());
    // The two removals are applied at the end of this frame, so the checks after it see the
    // shortened list.
    engine.RunFrame(kFrame);
    Take();
    EXPECT_EQ(stepped(".frame"), (Strings{"m1"}));
    marks = false;
    EXPECT_EQ(stepped(".frame"), (Strings{"m1", "m3", "n"}));
    EXPECT_EQ(stepped(".late"), (Strings{"m1", "m3", "n"})) << "the late group was never taken";
    // Running the frame raises the count before the walk compares it, so a mark meant for the
    // coming frame has to be one ahead: at count 12 it must hold 13.
    late.steppedFrame = engine.GetTime().frameCount + 1;
    EXPECT_EQ(stepped(".late"), Strings{}) << "taken for this frame before the walk, the late group is passed by";
    // A null group takes the probe out for this step alone; its frame group stays as it was.
    scene.SetStepGroup(m3, Scene::Step::LateFrame, nullptr);
    // Marked again because the earlier mark named a frame that has now passed.
    late.steppedFrame = engine.GetTime().frameCount + 1;
    EXPECT_EQ(stepped(".late"), (Strings{"m3"})) << "out of the group again";
}

// Remove just schedules. Until the frame ends, searches and references still give the object, so
// code later in the same frame can go on using it.
TEST_F(SceneFixture, RemovalTakesEffectAtFrameEndAndReferencesReadNone) {
    Probe &a = MakeProbe("a");
    Wake(a.Object());
    ObjectRef ref(&a.Object());
    Ref<Probe> probeRef(&a);
    scene.Remove(a.Object());
    EXPECT_EQ(scene.FindSingle<Probe>(), &a) << "still found until the frame ends";
    EXPECT_TRUE(ref);
    engine.RunFrame(kFrame);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(probeRef);
    EXPECT_EQ(scene.FindSingle<Probe>(), nullptr);
}

// The index alone cannot tell the new object from the old one, since both have the same. A
// reference has to tell them apart by more than that, or `stale` would read as b.
TEST_F(SceneFixture, ReusedSlotDoesNotReviveAStaleReference) {
    Probe &a = MakeProbe("a");
    Wake(a.Object());
    ObjectRef stale(&a.Object());
    scene.Remove(a.Object());
    engine.RunFrame(kFrame);
    Probe &b = MakeProbe("b");
    Wake(b.Object());
    EXPECT_EQ(b.Object().Id().index, stale.Id().index) << "the slot is reused";
    EXPECT_FALSE(stale);
}

// Half a second is 30 frames of 1/60 s, counted in game time.
TEST_F(SceneFixture, DelayedRemovalCountsGameTime) {
    Probe &a = MakeProbe("a");
    Wake(a.Object());
    ObjectRef ref(&a.Object());
    scene.RemoveAfter(a.Object(), 0.5f);
    // A hundred paused frames are about 1.67 s of real time, well beyond the delay, so a timer on
    // unscaled time would have removed the object here.
    engine.SetTimeScale(0.0f);
    for (int i = 0; i < 100; ++i)
        engine.RunFrame(kFrame);
    EXPECT_TRUE(ref) << "no game time passed";
    engine.SetTimeScale(1.0f);
    for (int i = 0; i < 29; ++i)
        engine.RunFrame(kFrame);
    EXPECT_TRUE(ref);
    // After 29 frames 0.483 s have passed. The thirtieth reaches 0.5 s, but a sum of floats can
    // land just short of it, so one more frame is allowed.
    engine.RunFrame(kFrame);
    engine.RunFrame(kFrame);
    EXPECT_FALSE(ref);
}

// Removing a component follows the same rule as removing an object: it goes when the frame ends
// and references to it then read none, while its object stays.
TEST_F(SceneFixture, RemovingOneComponentKeepsTheObject) {
    Probe &a = MakeProbe("a");
    Wake(a.Object());
    ObjectRef object(&a.Object());
    Ref<Probe> probe(&a);
    scene.Remove(a);
    engine.RunFrame(kFrame);
    EXPECT_TRUE(object);
    EXPECT_FALSE(probe);
    EXPECT_EQ(object->Get<Probe>(), nullptr);
}

// A search by the base class finds a and d, one by the derived class just d. The inactive object
// is woken too, so it is being inactive that keeps it out.
TEST_F(SceneFixture, SearchesIncludeDerivedClassesAndOnlyActiveOnes) {
    Probe &a = MakeProbe("a");
    SceneObject &d = scene.CreateObject("d");
    d.Add<probes::DerivedProbe>();
    SceneObject &off = scene.CreateObject("off");
    off.Add<probes::DerivedProbe>();
    off.SetOwnActive(false);
    scene.Wake({&a.Object(), &d, &off});
    std::vector<Probe *> all;
    scene.FindAll(all);
    EXPECT_EQ(all.size(), 2u);
    std::vector<probes::DerivedProbe *> derived;
    scene.FindAll(derived);
    ASSERT_EQ(derived.size(), 1u);
    EXPECT_EQ(&derived[0]->Object(), &d);
}

// Sets up one reference of each kind: to an object inside the tree, to a component inside it, and
// from a child to an object outside.
TEST_F(SceneFixture, SpawnCopiesFieldsFreshStateAndRemapsInnerReferences) {
    SceneObject &root = scene.CreateObject("root", nullptr, true);
    SceneObject &muzzle = scene.CreateObject("muzzle", &root);
    SceneObject &outside = scene.CreateObject("outside");
    Probe *rootProbe = root.Add<Probe>();
    Probe *muzzleProbe = muzzle.Add<Probe>();
    rootProbe->label = "r";
    rootProbe->speed = 3.5f;
    rootProbe->numbers = {1, 2, 3};
    rootProbe->other = ObjectRef(&muzzle);
    rootProbe->peer = Ref<Probe>(muzzleProbe);
    // Set to something other than its starting value, so that copying it by mistake would show.
    rootProbe->_counter = 7;
    muzzleProbe->label = "m";
    muzzleProbe->other = ObjectRef(&outside);
    scene.Wake({&outside});

    // References between members of the tree are redirected to their counterparts in the copy.
    // Without that, the copy's probe would act on the template's muzzle.
    SceneObject &copy = scene.Spawn(root, {1, 2, 3}, Quat(1, 0, 0, 0));
    auto *copied = copy.Get<Probe>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->speed, 3.5f);
    EXPECT_EQ(copied->numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(copied->_counter, 0) << "run-time state starts fresh";
    SceneObject *copiedMuzzle = copy.FindChild("muzzle");
    ASSERT_NE(copiedMuzzle, nullptr);
    EXPECT_EQ(copied->other.Get(), copiedMuzzle) << "inner object reference points into the copy";
    EXPECT_EQ(copied->peer.Get(), copiedMuzzle->Get<Probe>()) << "inner component reference points into the copy";
    EXPECT_EQ(copiedMuzzle->Get<Probe>()->other.Get(), &outside) << "outer references stay";
    EXPECT_EQ(copy.GetTransform().Position(), Vec3(1, 2, 3));
    EXPECT_FALSE(root.ActiveInHierarchy()) << "the template stays out of the scene";
    // Two and not four: the template's own two probes stay out of searches.
    std::vector<Probe *> found;
    scene.FindAll(found);
    EXPECT_EQ(found.size(), 2u) << "only the copy's two probes are found";
}

// The copy is made while the walk is inside the source's own step, so the scene's lists grow under
// a running walk.
TEST_F(SceneFixture, LiveObjectCanBeTheTemplateOfItsOwnCopy) {
    Probe &a = MakeProbe("a");
    a.speed = 2.0f;
    Wake(a.Object());
    // The count keeps it to one copy, since the hook would otherwise spawn again on each further
    // step.
    a.onFrame = [&](Probe &self) {
        if (scene.CountActive(ClassOf<Probe>()) < 2)
            scene.Spawn(self.Object(), {5, 0, 0}, Quat(1, 0, 0, 0));
    };
    engine.RunFrame(kFrame);
    // Results come in creation order, so the second entry is the copy.
    std::vector<Probe *> found;
    scene.FindAll(found);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1]->speed, 2.0f);
    EXPECT_EQ(found[1]->GetTransform().Position(), Vec3(5, 0, 0));
}

// Starting a routine runs it up to its first wait before StartRoutine returns, so its first call
// is there without a frame.
TEST_F(SceneFixture, RoutineRunsFirstPartAtOnceWaitsGameTimeAndEndsWithOwner) {
    Probe &a = MakeProbe("a");
    Wake(a.Object());
    engine.RunFrame(kFrame);
    Take();
    EXPECT_TRUE(a.StartRoutine("Blink"));
    EXPECT_EQ(Take(), (Strings{"a.blink-start"}));
    engine.SetTimeScale(0.0f);
    for (int i = 0; i < 60; ++i)
        engine.RunFrame(kFrame);
    EXPECT_EQ(engine.RoutineCount(), 1u) << "paused game time holds the wait";
    engine.SetTimeScale(1.0f);
    int frames = 0;
    // The limit of 100 ends the loop even if the routine never finishes, so a failure shows as a
    // wrong count and not as a hang.
    while (engine.RoutineCount() > 0 && frames < 100) {
        engine.RunFrame(kFrame);
        ++frames;
    }
    // Thirty frames of 1/60 s are half a second of game time; the 60 paused frames before count
    // for nothing.
    EXPECT_EQ(frames, 30);
    EXPECT_NE(std::find(Calls().begin(), Calls().end(), "a.blink-end"), Calls().end());

    // The check above only looked at the list, so the first run's "a.blink-end" is still in it and
    // would be counted against the second run.
    Take();
    a.StartRoutine("Blink");
    scene.Remove(a.Object());
    for (int i = 0; i < 60; ++i)
        engine.RunFrame(kFrame);
    EXPECT_EQ(engine.RoutineCount(), 0u);
    EXPECT_EQ(std::count(Calls().begin(), Calls().end(), "a.blink-end"), 0) << "no resume after removal";
    // Neither the routine that finished nor the one cut off by its owner's removal still holds a
    // frame from the pool.
    EXPECT_EQ(routine_pool::LiveFrames(), 0u);
}

// A name the class does not know is reported by the return value, so the caller can carry on.
TEST_F(SceneFixture, UnknownRoutineNameIsRefused) {
    Probe &a = MakeProbe("a");
    Wake(a.Object());
    EXPECT_FALSE(a.StartRoutine("Nope"));
}

// The world offset from the parent is (0, 0, 4). Undoing the quarter turn about y gives (-4, 0,
// 0), and halving it for the scale gives a local position of (-2, 0, 0), hence the length 2.
TEST_F(SceneFixture, SettingWorldPositionKeepsTheParent) {
    SceneObject &parent = scene.CreateObject("parent");
    SceneObject &child = scene.CreateObject("child", &parent);
    parent.GetTransform().SetPosition({10, 0, 0});
    parent.GetTransform().SetLocalScale({2, 2, 2});
    parent.GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)));
    child.GetTransform().SetPosition({10, 0, 4});
    EXPECT_EQ(child.Parent(), &parent);
    const Vec3 world = child.GetTransform().Position();
    EXPECT_NEAR(world.x, 10.0f, 1e-5f);
    EXPECT_NEAR(world.z, 4.0f, 1e-5f);
    EXPECT_NEAR(glm::length(child.GetTransform().LocalPosition()), 2.0f, 1e-5f);
}

TEST_F(SceneFixture, KeptObjectsSurviveALevelChangeClear) {
    SceneObject &kept = scene.CreateObject("kept");
    kept.SetKeepAcrossLoads(true);
    SceneObject &gone = scene.CreateObject("gone");
    ObjectRef keptRef(&kept), goneRef(&gone);
    // Clears at once, without a frame to apply it, and spares what is marked to be kept across
    // loads.
    scene.Clear(true);
    EXPECT_TRUE(keptRef);
    EXPECT_FALSE(goneRef);
}

// Slots are reused newest-freed first, so a later object can sit in an earlier slot; what a clear frees (physics
// entries, say) is handed out again in its order, so that order must be the objects' own, not their slots'.
TEST_F(SceneFixture, AClearRemovesRootsInTheOrderTheyWereMadeWhateverTheirSlots) {
    Probe &early = MakeProbe("early");
    Probe &late = MakeProbe("late");
    Wake(early.Object());
    Wake(late.Object());
    scene.Remove(early.Object());
    // Applies the removal right away instead of through a frame, which frees the slot for the next
    // object made.
    scene.ApplyRemovals();
    Probe &latest = MakeProbe("latest"); // in early's old slot, before late's
    Wake(latest.Object());
    SceneObject &prototype = scene.CreateObject("template", nullptr, true);
    ObjectRef prototypeRef(&prototype);
    // Drops the disable call of the removed object along with the set-up calls, leaving the
    // clear's own calls to compare.
    Take();
    // A clear that keeps things spares templates as well, even without the keep mark; the later
    // Clear(false) takes them too.
    scene.Clear(true);
    EXPECT_EQ(Take(), (Strings{"late.disable", "latest.disable"}));
    EXPECT_TRUE(prototypeRef);
    scene.Clear(false);
    EXPECT_FALSE(prototypeRef);
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

// Names and tags are kept once for every object that has them: each object still reads its own, a copy the source's,
// and an object made in a removed one's slot none.
TEST_F(SceneFixture, NamesAndTagsAreEachObjectsOwnThroughCopiesRenamesAndReusedSlots) {
    // The two objects named "Body" share one stored name, so a rename has to give its object
    // another name rather than change the shared text.
    SceneObject &enemy = scene.CreateObject("Enemy");
    enemy.SetTag("Enemy");
    SceneObject &body = scene.CreateObject("Body", &enemy);
    scene.CreateObject("Eye", &body).SetTag("Part");
    SceneObject &other = scene.CreateObject("Body");
    other.SetName("Renamed");
    EXPECT_EQ(body.Name(), "Body") << "renaming another object of the same name leaves this one";
    EXPECT_EQ(other.Name(), "Renamed");
    EXPECT_EQ(scene.FindByName("Renamed"), &other);

    SceneObject &copy = scene.Spawn(enemy, {0, 0, 0}, Quat(1, 0, 0, 0));
    EXPECT_EQ(copy.Name(), "Enemy");
    EXPECT_TRUE(copy.CompareTag("Enemy"));
    // A slash in the path steps down one level, so this looks for "Eye" under the child "Body".
    ASSERT_NE(copy.FindChild("Body/Eye"), nullptr);
    EXPECT_EQ(copy.FindChild("Body/Eye")->Tag(), "Part");
    EXPECT_EQ(copy.FindChild("Body")->Tag(), "");
    // The path to the eye changes with its parent's name, so the lookup below has to follow the
    // rename at once.
    copy.FindChild("Body")->SetName("Torso");
    EXPECT_EQ(copy.FindChild("Torso/Eye"), copy.FindChild("Torso")->FindChild("Eye"));
    EXPECT_NE(enemy.FindChild("Body"), nullptr) << "the source keeps its child's name";
    EXPECT_FALSE(copy.FindChild("Torso")->CompareTag("Enemy"));

    // Taken by value before the removal, because `copy` refers to an object that is gone once the
    // frame ends.
    const SlotId id = copy.Id();
    scene.Remove(copy);
    engine.RunFrame(kFrame);
    SceneObject &next = scene.CreateObject("");
    EXPECT_EQ(next.Id().index, id.index) << "the slot is reused";
    EXPECT_EQ(next.Name(), "");
    EXPECT_EQ(next.Tag(), "");
    EXPECT_FALSE(next.CompareTag("Enemy"));
}

// The block runs in a child process that is expected to die with this message. It builds its own
// engine there, and where death tests are not supported it is not run.
TEST(CheckedReference, UsingAReferenceThatReadsNoneIsCaught) {
    EXPECT_DEATH_IF_SUPPORTED(
        {
            Engine engine;
            ObjectRef none;
            none->Name();
        },
        "reference to a removed scene object");
}

} // namespace
