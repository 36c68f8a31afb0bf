/*
 * Checks which contact callbacks are delivered, to whom, in what order and in which step. Probes
 * on the objects add a line per callback to a list read through Events(): step, receiver, kind,
 * other object, so "2 T trigger K" means T heard of K in step 2. ContactCases::Run plays the table
 * of cases, once with ordinary contacts and once on a separated layer. The remaining tests cover
 * callbacks that change the scene, child colliders, inherited callbacks and layers. The list
 * outlives scene.Clear, so tests that loop over cases empty it themselves.
 */
#include "PhysicsFixture.h"
#include "platform/core/Log.h"
#include "platform/physics/BoxCollider.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/physics/SphereCollider.h"

#include <ostream>
#include <string>
#include <vector>

namespace physics_test {
namespace {

using namespace platform;

std::string Show(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += "\n  " + line;
    return text.empty() ? " (none)" : text;
}

// Things are made and woken in list order, which is also the order their contacts are delivered in.
struct Thing {
    const char *name;
    Carrier carrier;
    bool trigger;
    Vec3 position;
    // Set back to its position before every step, as enemies set theirs every frame.
    bool held = false;
    Vec3 velocity{0.0f};
};

enum class Act { MoveTo, Deactivate, Activate, DisableCollider, EnableCollider, Remove, Pause, Resume };

// Done before the frame of `step` (steps count from 1).
struct Action {
    int step;
    Act act;
    // Index into the case's things. Pause and Resume do not act on it, but Run looks it up all the
    // same, so it must name a thing that still exists at that step.
    int thing = 0;
    Vec3 position{0.0f};
};

struct ContactCase {
    const char *name;
    std::vector<Thing> things;
    std::vector<Action> actions;
    int steps;
    // The complete list in order: a missing, extra or swapped line fails the case, and an empty
    // list demands silence throughout.
    std::vector<std::string> expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ContactCase. Without it a failing parameter is printed as raw bytes.
void PrintTo(const ContactCase &c, std::ostream *os) {
    *os << c.name;
}

// Distances between centres along x. Spheres at 0.5 or 0.8 from kOrigin meet one there, while 5 is
// well clear.
const Vec3 kOrigin(0.0f), kOverlapping(0.5f, 0.0f, 0.0f), kTouching(0.8f, 0.0f, 0.0f), kAway(5.0f, 0.0f, 0.0f);

const ContactCase kContactCases[] = {
    {"a trigger reports entering once and stays quiet while overlapping",
     {{"T", Carrier::Static, true, kOrigin}, {"A", Carrier::Dynamic, false, kOverlapping, true}},
     {},
     3,
     {"1 T trigger A", "1 A trigger T"}},
    {"a trigger moved by its transform enters a static collider, and again after leaving",
     {{"T", Carrier::Static, true, kAway}, {"W", Carrier::Static, false, kOrigin}},
     {{1, Act::MoveTo, 0, kOverlapping}, {3, Act::MoveTo, 0, kAway}, {4, Act::MoveTo, 0, kOverlapping}},
     5,
     {"1 T trigger W", "1 W trigger T", "4 T trigger W", "4 W trigger T"}},
    {"two triggers report each other when one moves in",
     {{"T", Carrier::Static, true, kOrigin}, {"K", Carrier::Kinematic, true, kAway}},
     {{2, Act::MoveTo, 1, kOverlapping}},
     3,
     {"2 T trigger K", "2 K trigger T"}},
    {"a dynamic body flying through a trigger enters once",
     {{"T", Carrier::Static, true, kOrigin}, {"A", Carrier::Dynamic, false, {-3.1f, 0, 0}, false, {10, 0, 0}}},
     {},
     24,
     {"12 T trigger A", "12 A trigger T"}},
    {"a trigger carried by a dynamic body reports a static collider",
     {{"G", Carrier::Dynamic, true, kOverlapping, true}, {"W", Carrier::Static, false, kOrigin}},
     {},
     2,
     {"1 G trigger W", "1 W trigger G"}},
    {"two static colliders never report, even when moved by their transform",
     {{"A", Carrier::Static, false, kOrigin}, {"B", Carrier::Static, false, kOverlapping}},
     {{2, Act::MoveTo, 1, {0.4f, 0, 0}}},
     3,
     {}},
    {"a kinematic body and a static collider never report",
     {{"K", Carrier::Kinematic, false, kOrigin}, {"W", Carrier::Static, false, kOverlapping}},
     {{2, Act::MoveTo, 0, {0.3f, 0, 0}}},
     3,
     {}},
    {"touching solids report staying on every step",
     {{"W", Carrier::Static, false, kOrigin}, {"A", Carrier::Dynamic, false, kTouching, true}},
     {},
     3,
     {"1 W stay A", "1 A stay W", "2 W stay A", "2 A stay W", "3 W stay A", "3 A stay W"}},
    {"a dynamic body stays against a kinematic one",
     {{"K", Carrier::Kinematic, false, kOrigin}, {"A", Carrier::Dynamic, false, kTouching, true}},
     {},
     2,
     {"1 K stay A", "1 A stay K", "2 K stay A", "2 A stay K"}},
    {"an object made inactive goes silent and enters again once active",
     {{"T", Carrier::Static, true, kOrigin}, {"A", Carrier::Dynamic, false, kOverlapping, true}},
     {{2, Act::Deactivate, 1}, {4, Act::Activate, 1}},
     5,
     {"1 T trigger A", "1 A trigger T", "4 T trigger A", "4 A trigger T"}},
    // Enabled again, the collider counts as new: it comes after W in the delivery order.
    {"a disabled collider leaves the world and comes back when enabled",
     {{"A", Carrier::Dynamic, false, kTouching, true}, {"W", Carrier::Static, false, kOrigin}},
     {{2, Act::DisableCollider, 0}, {3, Act::EnableCollider, 0}},
     3,
     {"1 A stay W", "1 W stay A", "3 W stay A", "3 A stay W"}},
    {"an object marked for removal reports until its removal takes effect at the frame's end",
     {{"T", Carrier::Static, true, kAway}, {"A", Carrier::Dynamic, false, kOrigin, true}},
     {{2, Act::Remove, 1}, {2, Act::MoveTo, 0, kOverlapping}},
     3,
     {"2 T trigger A", "2 A trigger T"}},
    {"with time scale 0 no step runs and nothing is reported",
     {{"T", Carrier::Static, true, kOrigin}, {"A", Carrier::Dynamic, false, kOverlapping, true}},
     {{1, Act::Pause}, {3, Act::Resume}},
     3,
     {"3 T trigger A", "3 A trigger T"}},
};

class ContactCases : public PhysicsTest, public ::testing::WithParamInterface<ContactCase> {
protected:
    void Run(const ContactCase &c);
};

// Makes and wakes all things first, then plays the steps: held things are put back, the step's
// actions run in list order, and one Step follows. As actions come after the hold, a MoveTo wins
// over a held position for that step, and the hold takes over again in the next.
void ContactCases::Run(const ContactCase &c) {
    // References rather than plain pointers, because actions may remove objects midway. In the
    // removal case the one for A tests false at step 3, and the hold skips it.
    std::vector<ObjectRef> objects;
    for (const Thing &thing : c.things) {
        SceneObject &object = Sphere(thing.name, thing.carrier, thing.trigger, thing.position);
        Wake(object);
        if (auto *body = object.Get<RigidBody>())
            body->SetVelocity(thing.velocity);
        objects.emplace_back(&object);
    }
    for (int step = 1; step <= c.steps; ++step) {
        for (std::size_t i = 0; i < c.things.size(); ++i)
            if (c.things[i].held && objects[i])
                objects[i]->GetTransform().SetPosition(c.things[i].position);
        for (const Action &a : c.actions) {
            if (a.step != step)
                continue;
            SceneObject &object = *objects[a.thing];
            switch (a.act) {
            case Act::MoveTo:
                object.GetTransform().SetPosition(a.position);
                break;
            case Act::Deactivate:
                object.SetOwnActive(false);
                break;
            case Act::Activate:
                object.SetOwnActive(true);
                break;
            case Act::DisableCollider:
                object.Get<Collider>()->SetEnabled(false);
                break;
            case Act::EnableCollider:
                object.Get<Collider>()->SetEnabled(true);
                break;
            case Act::Remove:
                scene.Remove(object);
                break;
            case Act::Pause:
                // Step still runs a frame at scale 0 and the step number still rises, which is why
                // the first report after resuming at step 3 carries a 3.
                engine.SetTimeScale(0.0f);
                break;
            case Act::Resume:
                engine.SetTimeScale(1.0f);
                break;
            }
        }
        Step();
    }
    EXPECT_EQ(Events(), c.expected) << "got" << Show(Events()) << "\nwant" << Show(c.expected);
}

TEST_P(ContactCases, ReportExactlyTheExpectedCallbacks) {
    Run(GetParam());
}

// No case has two dynamic solids touching, so keeping the layer apart by separation must change nothing: triggers,
// stays with static and kinematic colliders, removal and activation rules all hold for a crowd's bodies.
TEST_P(ContactCases, ReportTheSameOnALayerKeptApartBySeparation) {
    SeparateDefaultLayer();
    Run(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Physics, ContactCases, ::testing::ValuesIn(kContactCases),
                         [](const ::testing::TestParamInfo<ContactCase> &info) {
                             std::string name;
                             // GoogleTest takes letters, digits and underscores here and needs
                             // unique names. Spaces become underscores and other characters are
                             // dropped, so "the frame's end" turns into the_frames_end, and two
                             // cases that differ only in punctuation would clash.
                             for (const char *p = info.param.name; *p; ++p)
                                 if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9'))
                                     name += *p;
                                 else if (*p == ' ')
                                     name += '_';
                             return name;
                         });

// T overlaps A and B from the first step. One callback reacts; what it did must hold for the rest of the same
// delivery, and spawning inside it must be safe.
TEST_F(PhysicsTest, CallbacksMayRemoveDisableAndSpawnDuringDelivery) {
    // Indexes into the things array built in the loop below, so both must keep the same order.
    enum { kA, kB, kT };
    struct Case {
        const char *name;
        int reactor;
        std::function<void(Scene &, SceneObject *const *things)> react;
        std::vector<std::string> expected;
    };
    // Delivery goes pair by pair, A with T before B with T. T reacts while hearing of A, so what
    // it does can still affect B's pair: disabling or deactivating silences it at once, while a
    // removal waits for the frame's end.
    const Case cases[] = {
        {"T removes B: B's pair is still reported this frame, the removal taking effect at its end",
         kT,
         [](Scene &scene, SceneObject *const *things) { scene.Remove(*things[kB]); },
         {"1 A trigger T", "1 T trigger A", "1 B trigger T", "1 T trigger B"}},
        {"T disables B's collider: B's pair is skipped",
         kT,
         [](Scene &, SceneObject *const *things) { things[kB]->Get<Collider>()->SetEnabled(false); },
         {"1 A trigger T", "1 T trigger A"}},
        {"T makes itself inactive: nothing more reaches it or about it",
         kT,
         [](Scene &, SceneObject *const *things) { things[kT]->SetOwnActive(false); },
         {"1 A trigger T", "1 T trigger A"}},
        {"A removes itself: T still hears of A in this frame",
         kA,
         [](Scene &scene, SceneObject *const *things) { scene.Remove(*things[kA]); },
         {"1 A trigger T", "1 T trigger A", "1 B trigger T", "1 T trigger B"}},
        {"T spawns C inside itself: C is reported on the next step",
         kT,
         [](Scene &scene, SceneObject *const *things) {
             // C is made from B and so brings a collider and a probe. It lands at T's centre, 1.5
             // from both A and B, and meets T alone.
             scene.Spawn(*things[kB], Vec3(0.0f), Quat(1, 0, 0, 0)).SetName("C");
         },
         {"1 A trigger T", "1 T trigger A", "1 B trigger T", "1 T trigger B", "2 T trigger C", "2 C trigger T"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        scene.Clear(false);
        Events().clear();
        // The counter is not part of the scene either; back at 0, it makes the first step of each
        // case number 1 again.
        CurrentStep() = 0;
        SceneObject *things[] = {&Sphere("A", Carrier::Dynamic, false, {1.5f, 0, 0}),
                                 &Sphere("B", Carrier::Dynamic, false, {-1.5f, 0, 0}),
                                 &Sphere("T", Carrier::Static, true, kOrigin, 2.0f)};
        for (SceneObject *thing : things)
            Wake(*thing);
        // Limits the reaction to one. T is called again for B and later for C, and would otherwise
        // spawn another object each time.
        bool reacted = false;
        things[c.reactor]->Get<ContactProbe>()->onTrigger = [&](ContactProbe &, Collider &) {
            if (!reacted)
                c.react(scene, things);
            reacted = true;
        };
        Steps(3);
        EXPECT_EQ(Events(), c.expected) << "got" << Show(Events()) << "\nwant" << Show(c.expected);
    }
}

// A body with colliders on two child objects: a contact names the child it touched, and goes to that child's
// behaviours (not the body's object's).
TEST_F(PhysicsTest, ColliderOnAChildOfABodyReportsItsOwnObject) {
    SceneObject &ship = scene.CreateObject("Ship");
    AddBody(ship, Carrier::Dynamic);
    // The ship has a body but no collider. Its probe would add a "Ship" line if a contact went to
    // the body's object instead of the child that was touched.
    ship.Add<ContactProbe>();
    SceneObject &wing = scene.CreateObject("Wing", &ship);
    wing.GetTransform().SetLocalPosition({2, 0, 0});
    wing.Add<BoxCollider>();
    wing.Add<ContactProbe>();
    SceneObject &nose = scene.CreateObject("Nose", &ship);
    nose.GetTransform().SetLocalPosition({0, 0, 2});
    nose.Add<SphereCollider>();
    nose.Add<ContactProbe>();
    // Waking the parent covers its children: wing and nose report below without a Wake of their
    // own.
    Wake(ship);
    // T lies 0.6 from the nose's centre at z = 2 and out of the wing's reach, so the first step
    // can report the nose alone.
    SceneObject &probe = Sphere("T", Carrier::Static, true, {0, 0, 2.6f}, 0.2f);
    Wake(probe);
    ship.Get<RigidBody>()->SetVelocity({0, 0, 5});

    Step();
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 Nose trigger T", "1 T trigger Nose"}));
    EXPECT_EQ(nose.Get<Collider>()->AttachedBody(), ship.Get<RigidBody>());
    // The whole ship moved on (children follow their parent), so the trigger now catches the wing.
    Events().clear();
    const Vec3 wingAt = wing.GetTransform().Position();
    EXPECT_NEAR(wingAt.z, 0.1f, 1e-4f);
    // After one step of 5 * 0.02 = 0.1 the wing is at z = 0.1 and the nose at z = 2.1. T now sits
    // 0.65 from the wing's centre and far from the nose.
    probe.GetTransform().SetPosition(wingAt + Vec3(0.0f, 0.0f, 0.65f));
    Step();
    EXPECT_EQ(Events(), (std::vector<std::string>{"2 Wing trigger T", "2 T trigger Wing"}));
}

// Contacts reach only the behaviours that override their callback: a class that inherits the override still hears
// it, and one that overrides neither is passed over without keeping the others from hearing.
class InheritingProbe : public ContactProbe {
    GAME_CLASS(InheritingProbe, ContactProbe)
};
class DeafBehaviour : public Behaviour {
    GAME_CLASS(DeafBehaviour, Behaviour)
};
GAME_REGISTER(InheritingProbe) {}
GAME_REGISTER(DeafBehaviour) {}

// W has no probe, so no line starts with W although A stays against it. On A the deaf behaviour is
// added first, so delivery has to carry on past it to reach the probe.
TEST_F(PhysicsTest, ContactsReachBehavioursThatInheritTheirCallbacks) {
    SceneObject &wall = scene.CreateObject("W");
    wall.Add<SphereCollider>();
    wall.Add<DeafBehaviour>();
    SceneObject &trigger = scene.CreateObject("T");
    // This is 0.9 from A's held position but about 1.2 from W at the origin, so T meets A and not
    // W.
    trigger.GetTransform().SetPosition({0.8f, 0.9f, 0});
    trigger.Add<SphereCollider>()->isTrigger = true;
    trigger.Add<InheritingProbe>();
    SceneObject &body = scene.CreateObject("A");
    AddBody(body, Carrier::Dynamic);
    body.Add<SphereCollider>();
    body.Add<DeafBehaviour>();
    body.Add<InheritingProbe>();
    for (SceneObject *object : {&wall, &trigger, &body})
        Wake(*object);
    const Vec3 held(0.8f, 0.0f, 0.0f);
    for (int step = 0; step < 2; ++step) {
        // Put back before each step, since the contact with W pushes A away. Over two steps the
        // trigger reports once and the stay twice.
        body.GetTransform().SetPosition(held);
        Step();
    }
    EXPECT_EQ(Events(), (std::vector<std::string>{"1 T trigger A", "1 A trigger T", "1 A stay W", "2 A stay W"}));
}

TEST_F(PhysicsTest, LayersKeepIgnoredPairsSilent) {
    Result<PhysicsLayers> layers = ParsePhysicsLayers(
        R"({"layers": ["Default", "Player", "Enemy", "PlayerBullet"],
            "ignore": [["Enemy", "Enemy"], ["PlayerBullet", "Player"]]})");
    ASSERT_TRUE(layers) << layers.Fault().message;
    // Set once for all the cases, so the table has to outlive the scene.Clear at the start of
    // each.
    world->SetLayers(*layers);
    struct Case {
        const char *first;
        const char *second;
        bool firstIsTrigger;
        bool reports;
    };
    // The PlayerBullet cases use a trigger, so ignoring must silence triggers as well as solids.
    // Default with Enemy is not listed under "ignore" and therefore collides.
    const Case cases[] = {
        {"Enemy", "Enemy", false, false},        {"Enemy", "Player", false, true},
        {"PlayerBullet", "Player", true, false}, {"PlayerBullet", "Enemy", true, true},
        {"Default", "Enemy", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.first) + " with " + c.second);
        scene.Clear(false);
        Events().clear();
        SceneObject &a = Sphere("A", Carrier::Dynamic, c.firstIsTrigger, kOrigin);
        SceneObject &b = Sphere("B", Carrier::Dynamic, false, kOverlapping);
        a.Get<Collider>()->layer = c.first;
        b.Get<Collider>()->layer = c.second;
        Wake(a);
        Wake(b);
        Step();
        EXPECT_EQ(!Events().empty(), c.reports) << Show(Events());
    }
}

TEST_F(PhysicsTest, UnknownLayerLogsOnceAndCollidesAsDefault) {
    LogCapture log;
    SceneObject &a = Sphere("A", Carrier::Dynamic, false, kOrigin);
    SceneObject &b = Sphere("B", Carrier::Static, false, kOverlapping);
    a.Get<Collider>()->layer = "Ghosts";
    b.Get<Collider>()->layer = "Ghosts";
    Wake(a);
    Wake(b);
    Steps(2);
    EXPECT_EQ(log.Count("unknown collision layer \"Ghosts\""), 1);
    // Two steps with two receivers each make the four lines.
    EXPECT_EQ(Events().size(), 4u) << "they still collide, as Default does with Default:" << Show(Events());
}

} // namespace
} // namespace physics_test
