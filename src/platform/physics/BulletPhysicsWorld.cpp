#include "platform/physics/BulletPhysicsWorld.h"

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/SpareBuffers.h"
#include "platform/physics/BulletConversions.h"
#include "platform/physics/Collider.h"
#include "platform/physics/CrowdBroadphase.h"
#include "platform/physics/RigidBody.h"
#include "platform/physics/SeparationGrid.h"

#include <algorithm>
#include <bit>
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <cmath>
#include <string>
#include <vector>

namespace platform {
namespace {

// What the pair filter needs to know of a Bullet object, packed into its user indices:
//   userIndex   the collider entry behind it: its own object's, or a body's single solid collider (-1 for a compound
//               or a ghost, whose contact points name the compound child)
//   userIndex2  layer in bits 0-7, kind in bits 8-11, bit 12 set for bodies, bit 13 for bodies kept apart by
//               separation
//   userIndex3  body tag: body entry + 1 for everything a body carries (its shape and its triggers), else 0
enum ObjectKind : int { kGhost = 0, kStaticSolid = 1, kKinematicSolid = 2, kDynamicSolid = 3, kTrigger = 4 };
constexpr int kLayerBits = 0xff;
constexpr int kKindShift = 8;
constexpr int kBodyFlag = 1 << 12;
constexpr int kSeparatedFlag = 1 << 13;

int Encode(int layer, int kind, bool body, bool separated = false) {
    return layer | (kind << kKindShift) | (body ? kBodyFlag : 0) | (separated ? kSeparatedFlag : 0);
}
int LayerOf(const btCollisionObject &o) {
    return o.getUserIndex2() & kLayerBits;
}
int KindOf(const btCollisionObject &o) {
    return (o.getUserIndex2() >> kKindShift) & 0xf;
}
bool IsBody(const btCollisionObject &o) {
    return (o.getUserIndex2() & kBodyFlag) != 0;
}

// Resting solid contacts jitter around zero distance; a trigger overlap has to be a real overlap.
constexpr float kSolidTouching = 0.01f;
constexpr float kTriggerTouching = 0.0f;
// Bullet's default collision margin, shrunk for boxes thinner than it.
constexpr float kBoxMargin = 0.04f;
constexpr float kMinExtent = 1e-4f;

// Ignored pairs never reach the narrow phase: layers that do not collide, two colliders of which neither is a trigger
// nor on a dynamic body, two things carried by the same body, trigger-only bodies (ghosts) with anything, and two
// bodies of one layer that separation keeps apart.
class PairFilter final : public btOverlapFilterCallback {
public:
    // A copy of the layer table's masks: the filter runs for every overlapping pair on every step.
    std::uint32_t collidesWith[PhysicsLayers::kMaxLayers] = {};

    void SetLayers(const PhysicsLayers &layers) {
        for (int i = 0; i < PhysicsLayers::kMaxLayers; ++i)
            collidesWith[i] = i < static_cast<int>(layers.collidesWith.size()) ? layers.collidesWith[i] : 0u;
    }

    bool needBroadphaseCollision(btBroadphaseProxy *proxy0, btBroadphaseProxy *proxy1) const override {
        const auto &a = *static_cast<const btCollisionObject *>(proxy0->m_clientObject);
        const auto &b = *static_cast<const btCollisionObject *>(proxy1->m_clientObject);
        const int kindA = KindOf(a);
        const int kindB = KindOf(b);
        if (kindA == kGhost || kindB == kGhost)
            return false;
        if (kindA != kTrigger && kindB != kTrigger && kindA != kDynamicSolid && kindB != kDynamicSolid)
            return false;
        const int tag = a.getUserIndex3();
        if (tag != 0 && tag == b.getUserIndex3())
            return false;
        if ((a.getUserIndex2() & b.getUserIndex2() & kSeparatedFlag) != 0 && LayerOf(a) == LayerOf(b))
            return false;
        constexpr int kLast = PhysicsLayers::kMaxLayers - 1;
        return ((collidesWith[LayerOf(a) & kLast] >> (LayerOf(b) & kLast)) & 1u) != 0;
    }
};

// Only objects whose layer meets a separated layer (and that are not ghosts) are looked up against the crowd.
class CrowdPairing final : public CrowdBroadphase::Pairing {
public:
    explicit CrowdPairing(const PairFilter &filter) : _filter(filter) {}
    // Bit n set: layer n is separated, so its bodies may be crowd members.
    std::uint32_t crowdLayers = 0;

    bool MayMeetCrowd(const btCollisionObject &object) const override {
        constexpr int kLast = PhysicsLayers::kMaxLayers - 1;
        return KindOf(object) != kGhost && (_filter.collidesWith[LayerOf(object) & kLast] & crowdLayers) != 0;
    }

private:
    const PairFilter &_filter;
};

// Bullet sizes some of its solver's scratch arrays to exactly what a step needs, so a crowd that slowly packs tighter
// reallocates them step after step; growing them geometrically first ends that within a few steps.
class GrowingSolver final : public btSequentialImpulseConstraintSolver {
protected:
    btScalar solveGroupCacheFriendlySetup(btCollisionObject **bodies, int numBodies, btPersistentManifold **manifolds,
                                          int numManifolds, btTypedConstraint **constraints, int numConstraints,
                                          const btContactSolverInfo &info, btIDebugDraw *debugDrawer) override {
        int points = 0;
        for (int i = 0; i < numManifolds; ++i)
            points += manifolds[i]->getNumContacts();
        Grow(m_tmpSolverBodyPool, numBodies + 1);
        Grow(m_tmpSolverContactConstraintPool, points);
        Grow(m_orderTmpConstraintPool, points);
        // One or two friction directions per contact point.
        Grow(m_tmpSolverContactFrictionConstraintPool, 2 * points);
        Grow(m_orderFrictionConstraintPool, 2 * points);
        return btSequentialImpulseConstraintSolver::solveGroupCacheFriendlySetup(
            bodies, numBodies, manifolds, numManifolds, constraints, numConstraints, info, debugDrawer);
    }

private:
    template <typename Array> static void Grow(Array &array, int needed) {
        if (array.capacity() < needed)
            array.reserve(std::max(needed, 2 * array.capacity()));
    }
};

// Bullet's step as the bridge uses it: no body has continuous collision, nothing sleeps (every object is kept awake)
// and there are no joints. Then Bullet's prediction of every body's motion is thrown away each step, its islands only
// batch bodies for the solver, and the solver's work for a body that touches nothing is adding its forces to its
// velocity. This world skips the prediction and the islands, hands the solver only the bodies in contact, and adds
// the forces of the others itself, with the solver's own formulas. Where the conditions do not hold (a body asks for
// continuous collision, a joint is added) each step is left as Bullet has it.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void predictUnconstraintMotion(btScalar timeStep) override {
        _plain = m_constraints.size() == 0;
        for (int i = 0; i < m_nonStaticRigidBodies.size() && _plain; ++i) {
            const btRigidBody &body = *m_nonStaticRigidBodies[i];
            _plain = body.getCcdSquareMotionThreshold() == 0 && body.getActivationState() == DISABLE_DEACTIVATION;
        }
        // Without the prediction, the boxes of moving bodies need not reach over it either.
        getDispatchInfo().m_useContinuous = !_plain;
        if (!_plain) {
            btDiscreteDynamicsWorld::predictUnconstraintMotion(timeStep);
            return;
        }
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody &body = *m_nonStaticRigidBodies[i];
            if (!body.isStaticOrKinematicObject())
                body.applyDamping(timeStep);
        }
    }

    void createPredictiveContacts(btScalar timeStep) override {
        if (!_plain) {
            btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
            return;
        }
        // The hit fractions go back to 1 where the bodies are integrated.
        releasePredictiveContacts();
    }

    void calculateSimulationIslands() override {
        if (!_plain)
            btDiscreteDynamicsWorld::calculateSimulationIslands();
    }

    void solveConstraints(btContactSolverInfo &info) override {
        if (!_plain) {
            btDiscreteDynamicsWorld::solveConstraints(info);
            return;
        }
        btDispatcher &dispatcher = *getDispatcher();
        _inContact.assign(static_cast<std::size_t>(getNumCollisionObjects()), 0);
        _manifolds.resize(0);
        _bodies.resize(0);
        const int manifolds = dispatcher.getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            btPersistentManifold *manifold = dispatcher.getManifoldByIndexInternal(i);
            const btCollisionObject *pair[2] = {manifold->getBody0(), manifold->getBody1()};
            if (!dispatcher.needsResponse(pair[0], pair[1]))
                continue;
            _manifolds.push_back(manifold);
            for (const btCollisionObject *object : pair) {
                char &mark = _inContact[static_cast<std::size_t>(object->getWorldArrayIndex())];
                if (!object->isStaticOrKinematicObject() && !mark) {
                    mark = 1;
                    _bodies.push_back(const_cast<btCollisionObject *>(object));
                }
            }
        }
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody &body = *m_nonStaticRigidBodies[i];
            if (body.isStaticOrKinematicObject() || _inContact[static_cast<std::size_t>(body.getWorldArrayIndex())])
                continue;
            if (body.getFlags() & (BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD))
                _bodies.push_back(&body);
            else
                AddForces(body, info.m_timeStep);
        }
        if (_bodies.size() == 0)
            return;
        m_constraintSolver->prepareSolve(getNumCollisionObjects(), manifolds);
        m_constraintSolver->solveGroup(&_bodies[0], _bodies.size(), _manifolds.size() ? &_manifolds[0] : nullptr,
                                       _manifolds.size(), nullptr, 0, info, m_debugDrawer, &dispatcher);
        m_constraintSolver->allSolved(info, m_debugDrawer);
    }

    // As Bullet integrates, except that a body that does not turn keeps its basis as it is instead of taking it
    // through a quaternion and back: the crowd's bodies have their rotation frozen.
    void integrateTransforms(btScalar timeStep) override {
        if (!_plain) {
            btDiscreteDynamicsWorld::integrateTransforms(timeStep);
            return;
        }
        for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
            btRigidBody &body = *m_nonStaticRigidBodies[i];
            body.setHitFraction(1);
            if (!body.isActive() || body.isStaticOrKinematicObject())
                continue;
            btTransform next;
            if (body.getAngularVelocity().isZero()) {
                next = body.getWorldTransform();
                next.getOrigin() += body.getLinearVelocity() * timeStep;
            } else {
                body.predictIntegratedTransform(timeStep, next);
            }
            body.proceedToTransform(next);
        }
    }

private:
    // What the solver does to a body no contact touches: the step's force and torque impulses (and the implicit
    // gyroscopic term Bullet gives every body by default, zero while the body does not turn).
    static void AddForces(btRigidBody &body, btScalar timeStep) {
        if (body.getInvMass() == 0)
            return;
        body.setLinearVelocity(body.getLinearVelocity() + body.getTotalForce() * body.getInvMass() * timeStep);
        btVector3 turn = body.getTotalTorque() * body.getInvInertiaTensorWorld() * timeStep;
        if ((body.getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY) && !body.getAngularVelocity().isZero())
            turn += body.computeGyroscopicImpulseImplicit_Body(timeStep);
        body.setAngularVelocity(body.getAngularVelocity() + turn);
    }

    bool _plain = false;
    std::vector<char> _inContact;
    btAlignedObjectArray<btPersistentManifold *> _manifolds;
    btAlignedObjectArray<btCollisionObject *> _bodies;
};

struct BodySettings {
    float mass = 1.0f;
    float linearDrag = 0.0f;
    float angularDrag = 0.0f;
    bool useGravity = true;
    bool isKinematic = false;
    bool freeze[6] = {};

    bool operator==(const BodySettings &o) const {
        return mass == o.mass && linearDrag == o.linearDrag && angularDrag == o.angularDrag &&
               useGravity == o.useGravity && isKinematic == o.isKinematic && std::equal(freeze, freeze + 6, o.freeze);
    }
};

BodySettings Read(const RigidBody &rb) {
    BodySettings s;
    s.mass = rb.mass;
    s.linearDrag = rb.linearDrag;
    s.angularDrag = rb.angularDrag;
    s.useGravity = rb.useGravity;
    s.isKinematic = rb.isKinematic;
    s.freeze[0] = rb.freezePositionX;
    s.freeze[1] = rb.freezePositionY;
    s.freeze[2] = rb.freezePositionZ;
    s.freeze[3] = rb.freezeRotationX;
    s.freeze[4] = rb.freezeRotationY;
    s.freeze[5] = rb.freezeRotationZ;
    return s;
}

// The shape as built, for the exact overlap tests of queries (Bullet's boxes keep their margin inside the size).
struct ShapeDims {
    ColliderShapeKind kind = ColliderShapeKind::None;
    btVector3 halfExtents{0, 0, 0};
    float radius = 0.0f;
    float halfSegment = 0.0f;
};

bool SphereOverlaps(const ShapeDims &dims, const btTransform &frame, const btVector3 &center, float radius) {
    const btVector3 local = frame.invXform(center);
    switch (dims.kind) {
    case ColliderShapeKind::Sphere:
        return local.length2() <= (dims.radius + radius) * (dims.radius + radius);
    case ColliderShapeKind::Box: {
        const btVector3 &h = dims.halfExtents;
        const btVector3 closest(btClamped(local.x(), -h.x(), h.x()), btClamped(local.y(), -h.y(), h.y()),
                                btClamped(local.z(), -h.z(), h.z()));
        return (local - closest).length2() <= radius * radius;
    }
    case ColliderShapeKind::Capsule: {
        const btVector3 axis(0, btClamped(local.y(), -dims.halfSegment, dims.halfSegment), 0);
        return (local - axis).length2() <= (dims.radius + radius) * (dims.radius + radius);
    }
    case ColliderShapeKind::None:
        return false;
    }
    return false;
}

btTransform ObjectPose(const SceneObject &object) {
    const Transform &t = object.GetTransform();
    return ToBullet(t.Position(), t.Rotation());
}

// The object's pose, then a shift in its own axes: the common case of a frame relative to an object, without the
// matrix product of composing two transforms.
btTransform ShiftedPose(const SceneObject &object, const btVector3 &shift) {
    btTransform pose = ObjectPose(object);
    pose.getOrigin() += pose.getBasis() * shift;
    return pose;
}

bool IsTranslation(const btTransform &t) {
    const btMatrix3x3 &m = t.getBasis();
    return m[0] == btVector3(1, 0, 0) && m[1] == btVector3(0, 1, 0) && m[2] == btVector3(0, 0, 1);
}

btTransform Translation(const btVector3 &offset) {
    return btTransform(btQuaternion::getIdentity(), offset);
}

bool SameFrame(const btTransform &a, const btTransform &b) {
    const float kTolerance = 1e-6f;
    if ((a.getOrigin() - b.getOrigin()).length2() > kTolerance * kTolerance)
        return false;
    for (int row = 0; row < 3; ++row)
        if ((a.getBasis()[row] - b.getBasis()[row]).length2() > kTolerance * kTolerance)
            return false;
    return true;
}

bool AllRotationFrozen(const BodySettings &s) {
    return s.freeze[3] && s.freeze[4] && s.freeze[5];
}

} // namespace

struct BulletPhysicsWorld::Impl {
    struct ColliderEntry {
        Collider *collider = nullptr;
        // Numbers colliders in the order they started acting, never reused: the key of delivery order and of pair
        // identity (a collider that stops and starts again is a new one, so its overlaps are new too).
        std::uint32_t serial = 0;
        int body = -1;
        int part = -1;
        // Its place in the list of own objects.
        int ownSlot = -1;
        int layer = 0;
        bool trigger = false;
        bool onBodyObject = false;
        bool pending = false;
        std::unique_ptr<btCollisionShape> shape;
        // Its own Bullet object: static solids and every trigger.
        std::unique_ptr<btCollisionObject> object;
        // Its frame relative to its body's object (solid parts) or to its own object (own objects).
        btTransform local = btTransform::getIdentity();
        btVector3 center{0, 0, 0};
        Vec3 scale{1.0f};
        ShapeDims dims;
        std::uint64_t stamp = 0;
    };

    struct BodyEntry {
        RigidBody *rigidBody = nullptr;
        std::unique_ptr<btRigidBody> body;
        std::unique_ptr<btCompoundShape> compound;
        // Collider entries it carries: solid parts (compound children, in order) and triggers.
        std::vector<int> members;
        std::vector<int> parts;
        // The shape's frame relative to the object: a single collider's own frame, identity for a compound.
        btTransform offset = btTransform::getIdentity();
        btTransform inverseOffset = btTransform::getIdentity();
        bool offsetIsShift = true;
        Vec3 scale{1.0f};
        std::uint64_t stamp = 0;
        BodySettings applied;
        int kind = kGhost;
        bool inWorld = false;
        bool pending = false;
        bool hasChildParts = false;
        // Its grid when separation keeps it apart from its layer (index into the layer table's "separate"), else -1,
        // and its collider's circle and half height there, kept here so that the pass reads one entry a body.
        int separation = -1;
        float separationRadius = 0.0f;
        float separationHalfHeight = 0.0f;
        // A MoveToPosition in progress: the dynamic body steps as a kinematic one and gets these back after.
        bool moving = false;
        bool movingDynamic = false;
        btVector3 savedLinear{0, 0, 0};
        btVector3 savedAngular{0, 0, 0};
        btVector3 savedForce{0, 0, 0};
    };

    // What contact delivery reads for each collider entry, kept small and together.
    struct HotCollider {
        std::uint32_t serial = 0;
        // The object's components version the listener bits were taken at (valid once `cached`): they hold until a
        // component is added or taken off.
        std::uint32_t cachedVersion = 0;
        bool cached = false;
        Collider *collider = nullptr;
        const SceneObject *object = nullptr;
        // Bit k set: component k of the object is a behaviour that overrides the callback (objects with more have
        // every component looked at).
        std::uint64_t stayListeners = 0;
        std::uint64_t triggerListeners = 0;
        // Some behaviour of the object, whatever its place, listens to stays.
        bool anyStayListener = false;
        bool manyComponents = false;
    };

    // Two touching colliders: their serials in the key (lower one in the high half, so sorting by key sorts by the
    // first, then the second), and their entries.
    struct Pair {
        std::uint64_t key;
        int first;
        int second;
        std::uint32_t FirstSerial() const { return static_cast<std::uint32_t>(key >> 32); }
        std::uint32_t SecondSerial() const { return static_cast<std::uint32_t>(key & 0xffffffffu); }
    };

    struct Found {
        std::uint32_t serial;
        Collider *collider;
    };

    struct QueryCollector : btDbvt::ICollide {
        Impl *impl = nullptr;
        btVector3 center{0, 0, 0};
        float radius = 0.0f;
        std::uint32_t mask = 0;
        bool triggers = true;
        void Process(const btDbvtNode *leaf) override {
            const auto *proxy = static_cast<const btBroadphaseProxy *>(leaf->data);
            impl->TestQuery(*static_cast<const btCollisionObject *>(proxy->m_clientObject), *this);
        }
    };

    explicit Impl(BulletPhysicsWorld &owner, PhysicsSettings worldSettings) : self(owner), settings(worldSettings) {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = settings.contactPoolSize;
        info.m_defaultMaxCollisionAlgorithmPoolSize = settings.contactPoolSize;
        configuration = std::make_unique<btDefaultCollisionConfiguration>(info);
        dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
        broadphase = std::make_unique<CrowdBroadphase>(kSeparatedFlag, crowdPairing);
        solver = std::make_unique<GrowingSolver>();
        world = std::make_unique<DynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), configuration.get());
        world->setGravity(ToBullet(settings.gravity));
        filter.SetLayers(layers);
        broadphase->getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    }

    ~Impl() {
        // Bullet's world destructor walks the objects still in it, so they leave before anything is freed.
        for (BodyEntry &b : bodies) {
            if (b.inWorld)
                world->removeRigidBody(b.body.get());
            if (b.rigidBody) {
                b.rigidBody->_world = nullptr;
                b.rigidBody->_entry = -1;
                b.rigidBody->_body = nullptr;
            }
        }
        for (ColliderEntry &c : colliders) {
            if (c.object)
                world->removeCollisionObject(c.object.get());
            if (c.collider) {
                c.collider->_world = nullptr;
                c.collider->_entry = -1;
            }
        }
        bodies.clear();
        colliders.clear();
    }

    // Components ----------------------------------------------------------------------------------------------------

    // A free entry of the table, reused before the table grows.
    template <typename Entry> static int TakeSlot(std::vector<Entry> &table, std::vector<int> &freeList) {
        if (!freeList.empty()) {
            const int index = freeList.back();
            freeList.pop_back();
            return index;
        }
        table.emplace_back();
        return static_cast<int>(table.size()) - 1;
    }

    void AddCollider(Collider &collider) {
        const int index = TakeSlot(colliders, freeColliders);
        ColliderEntry &c = colliders[index];
        c.collider = &collider;
        c.serial = ++nextSerial;
        hot.resize(colliders.size());
        hot[index] = HotCollider{c.serial, 0, false, &collider, &collider.Object(), 0, 0, false, false};
        collider._world = &self;
        collider._entry = index;
        MarkCollider(index);
    }

    void RemoveCollider(Collider &collider) {
        const int index = collider._entry;
        collider._world = nullptr;
        collider._entry = -1;
        if (index < 0)
            return;
        Detach(index);
        ColliderEntry &c = colliders[index];
        c.collider = nullptr;
        c.serial = 0;
        c.pending = false;
        hot[index] = HotCollider{};
        c.shape.reset();
        c.dims = {};
        freeColliders.push_back(index);
    }

    void AddBody(RigidBody &rigidBody) {
        const int index = TakeSlot(bodies, freeBodies);
        BodyEntry &b = bodies[index];
        b.rigidBody = &rigidBody;
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &emptyShape);
        b.body = std::make_unique<btRigidBody>(info);
        b.applied = BodySettings{};
        b.kind = kGhost;
        rigidBody._world = &self;
        rigidBody._entry = index;
        rigidBody._body = b.body.get();
        rigidBody._movePending = false;
        MarkBody(index);
        // Colliders below it that are already acting now belong to it (or to a body between them).
        MarkCollidersBelow(rigidBody.Object());
    }

    void RemoveBody(RigidBody &rigidBody) {
        const int index = rigidBody._entry;
        rigidBody._world = nullptr;
        rigidBody._entry = -1;
        rigidBody._body = nullptr;
        if (index < 0)
            return;
        BodyEntry &b = bodies[index];
        if (b.inWorld)
            world->removeRigidBody(b.body.get());
        b.inWorld = false;
        // Its colliders fall to the next body up, or become static.
        while (!b.members.empty()) {
            const int member = b.members.back();
            Detach(member);
            MarkCollider(member);
        }
        b.parts.clear();
        b.body.reset();
        b.compound.reset();
        b.rigidBody = nullptr;
        b.pending = false;
        b.moving = false;
        freeBodies.push_back(index);
    }

    void MarkCollider(int index) {
        if (colliders[index].pending)
            return;
        colliders[index].pending = true;
        pendingColliders.push_back(index);
    }

    void MarkBody(int index) {
        if (bodies[index].pending)
            return;
        bodies[index].pending = true;
        pendingBodies.push_back(index);
    }

    void MarkCollidersBelow(const SceneObject &object) {
        for (Component *component : object.Components())
            if (component->Reflected().IsA(ClassOf<Collider>())) {
                auto *collider = static_cast<Collider *>(component);
                if (collider->_world == &self && collider->_entry >= 0)
                    MarkCollider(collider->_entry);
            }
        for (std::size_t i = 0; i < object.ChildCount(); ++i)
            if (const SceneObject *child = object.Child(i))
                MarkCollidersBelow(*child);
    }

    // Takes a collider out of the Bullet world: its own object goes, or its body loses it (and leaves the world until
    // it is rebuilt, since its shape points at the collider's).
    void Detach(int index) {
        ColliderEntry &c = colliders[index];
        if (c.object) {
            world->removeCollisionObject(c.object.get());
            c.object.reset();
            const int last = ownObjects.back();
            ownObjects[c.ownSlot] = last;
            colliders[last].ownSlot = c.ownSlot;
            ownObjects.pop_back();
            c.ownSlot = -1;
        }
        if (c.body < 0)
            return;
        BodyEntry &b = bodies[c.body];
        b.members.erase(std::find(b.members.begin(), b.members.end(), index));
        if (!c.trigger) {
            b.parts.erase(std::find(b.parts.begin(), b.parts.end(), index));
            if (b.inWorld) {
                world->removeRigidBody(b.body.get());
                b.inWorld = false;
            }
            b.body->setCollisionShape(&emptyShape);
            b.compound.reset();
            MarkBody(c.body);
        }
        c.body = -1;
        c.part = -1;
    }

    int OwnerOf(const Collider &collider) const {
        for (const SceneObject *object = &collider.Object(); object; object = object->Parent())
            for (Component *component : object->Components())
                if (component->Reflected().IsA(ClassOf<RigidBody>())) {
                    const auto *rb = static_cast<const RigidBody *>(component);
                    if (rb->IsActive() && rb->_world == &self && rb->_entry >= 0)
                        return rb->_entry;
                }
        return -1;
    }

    int LayerIndex(const Collider &collider) {
        const int layer = layers.Find(collider.layer);
        if (layer >= 0)
            return layer;
        if (std::find(reportedLayers.begin(), reportedLayers.end(), collider.layer) == reportedLayers.end()) {
            reportedLayers.push_back(collider.layer);
            Log::Error("physics", collider.Object().Name() + ": unknown collision layer \"" + collider.layer +
                                      "\"; it collides as \"Default\" (add it to physics.json)");
        }
        return std::max(layers.Find("Default"), 0);
    }

    // Structure ---------------------------------------------------------------------------------------------------

    // Brings colliders and bodies that started or stopped acting, or changed shape, into the Bullet world.
    void Flush() {
        for (std::size_t i = 0; i < pendingColliders.size(); ++i) {
            const int index = pendingColliders[i];
            if (colliders[index].collider && colliders[index].pending)
                Resolve(index);
        }
        pendingColliders.clear();
        for (std::size_t i = 0; i < pendingBodies.size(); ++i) {
            const int index = pendingBodies[i];
            if (bodies[index].rigidBody && bodies[index].pending)
                Rebuild(index);
        }
        pendingBodies.clear();
    }

    void Resolve(int index) {
        colliders[index].pending = false;
        Detach(index);
        ColliderEntry &c = colliders[index];
        const Collider &collider = *c.collider;
        c.trigger = collider.isTrigger;
        c.layer = LayerIndex(collider);
        if (!BuildShape(c)) {
            Log::Error("physics", collider.Object().Name() + ": a plain Collider has no shape and is left out");
            return;
        }
        const int owner = OwnerOf(collider);
        if (owner < 0) {
            CreateOwnObject(index, -1);
            return;
        }
        c.body = owner;
        BodyEntry &b = bodies[owner];
        // A body entry made as the crowd reaches a size it never had grows its lists from the spares.
        SpareBuffers<int>::Reserve(b.members, b.members.size() + 1);
        b.members.push_back(index);
        if (c.trigger) {
            CreateOwnObject(index, owner);
            return;
        }
        SpareBuffers<int>::Reserve(b.parts, b.parts.size() + 1);
        b.parts.push_back(index);
        if (b.inWorld) {
            world->removeRigidBody(b.body.get());
            b.inWorld = false;
        }
        MarkBody(owner);
    }

    bool BuildShape(ColliderEntry &c) {
        const Collider &collider = *c.collider;
        const ColliderShape shape = collider.Shape();
        c.scale = collider.GetTransform().LossyScale();
        const Vec3 scale = glm::abs(c.scale);
        c.center = ToBullet(collider.center * c.scale);
        c.dims = {};
        c.dims.kind = shape.kind;
        switch (shape.kind) {
        case ColliderShapeKind::Box: {
            const Vec3 half = glm::max(0.5f * glm::abs(shape.size) * scale, Vec3(kMinExtent));
            auto box = std::make_unique<btBoxShape>(ToBullet(half));
            box->setMargin(std::min(kBoxMargin, 0.5f * std::min(half.x, std::min(half.y, half.z))));
            c.dims.halfExtents = ToBullet(half);
            c.shape = std::move(box);
            return true;
        }
        case ColliderShapeKind::Sphere: {
            const float radius =
                std::max(std::abs(shape.radius) * std::max(scale.x, std::max(scale.y, scale.z)), kMinExtent);
            c.dims.radius = radius;
            c.shape = std::make_unique<btSphereShape>(radius);
            return true;
        }
        case ColliderShapeKind::Capsule: {
            const float radius = std::max(std::abs(shape.radius) * std::max(scale.x, scale.z), kMinExtent);
            const float segment = std::max(std::abs(shape.height) * scale.y - 2.0f * radius, 0.0f);
            c.dims.radius = radius;
            c.dims.halfSegment = 0.5f * segment;
            c.shape = std::make_unique<btCapsuleShape>(radius, segment);
            return true;
        }
        case ColliderShapeKind::None:
            break;
        }
        c.shape.reset();
        return false;
    }

    void CreateOwnObject(int index, int body) {
        ColliderEntry &c = colliders[index];
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(c.shape.get());
        if (c.trigger)
            object->setCollisionFlags(object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        c.local = Translation(c.center);
        object->setWorldTransform(ObjectPose(c.collider->Object()) * c.local);
        object->setUserIndex(index);
        object->setUserIndex2(Encode(c.layer, c.trigger ? kTrigger : kStaticSolid, false));
        object->setUserIndex3(body + 1);
        // Static objects moved by their transform must keep colliding: nothing in this world sleeps.
        object->forceActivationState(DISABLE_DEACTIVATION);
        world->addCollisionObject(object.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        c.stamp = c.collider->GetTransform().ChangeStamp();
        c.object = std::move(object);
        c.ownSlot = static_cast<int>(ownObjects.size());
        ownObjects.push_back(index);
    }

    // A body's shape is its single solid collider's, in that collider's frame, or a compound of several in the
    // object's frame; a body with no solid collider is a ghost that moves but touches nothing.
    void Rebuild(int index) {
        BodyEntry &b = bodies[index];
        b.pending = false;
        if (b.inWorld) {
            world->removeRigidBody(b.body.get());
            b.inWorld = false;
        }
        RigidBody &rb = *b.rigidBody;
        std::sort(b.parts.begin(), b.parts.end(),
                  [&](int x, int y) { return colliders[x].serial < colliders[y].serial; });
        const btTransform bodyPose = ObjectPose(rb.Object());
        const btTransform inverseBody = bodyPose.inverse();
        b.hasChildParts = false;
        for (std::size_t k = 0; k < b.parts.size(); ++k) {
            ColliderEntry &c = colliders[b.parts[k]];
            c.part = static_cast<int>(k);
            c.onBodyObject = &c.collider->Object() == &rb.Object();
            c.local = c.onBodyObject ? Translation(c.center)
                                     : inverseBody * ObjectPose(c.collider->Object()) * Translation(c.center);
            c.stamp = c.collider->GetTransform().ChangeStamp();
            b.hasChildParts = b.hasChildParts || !c.onBodyObject;
        }

        btCollisionShape *shape = &emptyShape;
        b.compound.reset();
        b.offset = btTransform::getIdentity();
        if (b.parts.size() == 1) {
            shape = colliders[b.parts[0]].shape.get();
            b.offset = colliders[b.parts[0]].local;
        } else if (b.parts.size() > 1) {
            b.compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.parts.size()));
            for (int part : b.parts)
                b.compound->addChildShape(colliders[part].local, colliders[part].shape.get());
            shape = b.compound.get();
        }
        b.inverseOffset = b.offset.inverse();
        b.offsetIsShift = IsTranslation(b.offset);
        b.body->setCollisionShape(shape);

        const int layer = b.parts.empty() ? 0 : colliders[b.parts[0]].layer;
        for (int part : b.parts)
            if (colliders[part].layer != layer)
                Log::Warning("physics", rb.Object().Name() +
                                            ": solid colliders of one body on different layers; the "
                                            "body collides as layer \"" +
                                            layers.names[layer] + "\"");
        ApplySettings(b);
        b.kind = b.parts.empty() ? kGhost : (b.applied.isKinematic ? kKinematicSolid : kDynamicSolid);
        b.separation = SeparationOf(b, layer);
        if (b.separation >= 0) {
            const ShapeDims &dims = colliders[b.parts[0]].dims;
            b.separationRadius = dims.radius;
            b.separationHalfHeight = dims.halfSegment + dims.radius;
        }
        const btTransform pose = bodyPose * b.offset;
        b.body->setWorldTransform(pose);
        b.body->setInterpolationWorldTransform(pose);
        b.body->setUserIndex(b.parts.size() == 1 ? b.parts[0] : -1);
        b.body->setUserIndex2(Encode(layer, b.kind, true, b.separation >= 0));
        b.body->setUserIndex3(index + 1);
        world->addRigidBody(b.body.get(), btBroadphaseProxy::AllFilter, btBroadphaseProxy::AllFilter);
        // addRigidBody hands every dynamic body the world's gravity and puts kinematic ones to sleep.
        b.body->setGravity(b.applied.useGravity ? ToBullet(settings.gravity) : btVector3(0, 0, 0));
        b.body->forceActivationState(DISABLE_DEACTIVATION);
        b.inWorld = true;
        b.stamp = rb.GetTransform().ChangeStamp();
        b.scale = rb.GetTransform().LossyScale();
    }

    // Separation keeps apart dynamic bodies of a separated layer whose one solid collider is a sphere or a capsule.
    int SeparationOf(const BodyEntry &b, int layer) const {
        if (b.kind != kDynamicSolid || b.parts.size() != 1)
            return -1;
        const ColliderShapeKind shape = colliders[b.parts[0]].dims.kind;
        if (shape != ColliderShapeKind::Sphere && shape != ColliderShapeKind::Capsule)
            return -1;
        const LayerSeparation *separation = layers.SeparationOf(layer);
        return separation ? static_cast<int>(separation - layers.separate.data()) : -1;
    }

    void ApplySettings(BodyEntry &b) {
        const BodySettings s = Read(*b.rigidBody);
        btRigidBody &body = *b.body;
        int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (s.isKinematic)
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setCollisionFlags(flags);
        const float mass = s.isKinematic ? 0.0f : std::max(s.mass, 1e-6f);
        btVector3 inertia(0, 0, 0);
        if (!s.isKinematic && body.getCollisionShape() != &emptyShape)
            body.getCollisionShape()->calculateLocalInertia(mass, inertia);
        body.setMassProps(mass, inertia);
        body.updateInertiaTensor();
        // Bullet scales velocity by (1 - damping)^seconds; this damping makes that e^(-drag * seconds).
        body.setDamping(1.0f - std::exp(-std::max(s.linearDrag, 0.0f)),
                        1.0f - std::exp(-std::max(s.angularDrag, 0.0f)));
        const btVector3 linear(s.freeze[0] ? 0.0f : 1.0f, s.freeze[1] ? 0.0f : 1.0f, s.freeze[2] ? 0.0f : 1.0f);
        const btVector3 angular(s.freeze[3] ? 0.0f : 1.0f, s.freeze[4] ? 0.0f : 1.0f, s.freeze[5] ? 0.0f : 1.0f);
        body.setLinearFactor(linear);
        body.setAngularFactor(angular);
        // Bullet integrates the stored velocity whatever the factors, so frozen axes are cleared here too.
        body.setLinearVelocity(body.getLinearVelocity() * linear);
        body.setAngularVelocity(body.getAngularVelocity() * angular);
        int bodyFlags =
            s.useGravity ? body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY : body.getFlags() | BT_DISABLE_WORLD_GRAVITY;
        // A body that cannot turn has no angular velocity, so the gyroscopic term Bullet works out is always zero.
        if (AllRotationFrozen(s))
            bodyFlags &= ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
        else
            bodyFlags |= BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY;
        body.setFlags(bodyFlags);
        body.setGravity(s.useGravity ? ToBullet(settings.gravity) : btVector3(0, 0, 0));
        b.applied = s;
    }

    // Steps ---------------------------------------------------------------------------------------------------------

    void Adopt() {
        adopted = true;
        Engine *engine = self.Owner();
        if (!engine || &engine->Physics() != &self)
            return;
        // Components that started acting before this world was the engine's join it now.
        Scene &scene = engine->GetScene();
        scene.ForEach<RigidBody>([&](RigidBody &rb) {
            if (!rb._world)
                AddBody(rb);
        });
        scene.ForEach<Collider>([&](Collider &c) {
            if (!c._world)
                AddCollider(c);
        });
    }

    void Step(float seconds) {
        if (!adopted)
            Adopt();
        Flush();
        SyncBodiesBeforeStep();
        SyncOwnObjectsBeforeStep();
        world->stepSimulation(seconds, 0, seconds);
        Separate();
        SyncBodiesAfterStep(seconds);
        CollectContacts();
    }

    // Bodies of each separated layer are pushed apart on its grid, in the order of their entries. A body taking a
    // MoveToPosition has no mass in this step, so it pushes without being pushed.
    void Separate() {
        queryMargin = 0.0f;
        if (grids.empty())
            return;
        for (std::size_t k = 0; k < grids.size(); ++k) {
            grids[k].Clear();
            gridBodies[k].clear();
        }
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            const BodyEntry &b = bodies[i];
            if (!b.inWorld || b.separation < 0)
                continue;
            const btVector3 &origin = b.body->getWorldTransform().getOrigin();
            // A body that has flown off to infinity or NaN is left to itself rather than spread to its neighbours.
            if (!std::isfinite(origin.x()) || !std::isfinite(origin.y()) || !std::isfinite(origin.z()))
                continue;
            SeparationBody body;
            body.x = origin.x();
            body.z = origin.z();
            body.bottom = origin.y() - b.separationHalfHeight;
            body.top = origin.y() + b.separationHalfHeight;
            body.radius = b.separationRadius;
            // As ApplySettings gives Bullet the mass; a body on a MoveToPosition has none in this step.
            body.inverseMass = b.moving ? 0.0f : 1.0f / std::max(b.applied.mass, 1e-6f);
            body.fixedX = b.applied.freeze[0];
            body.fixedZ = b.applied.freeze[2];
            grids[b.separation].Add(body);
            gridBodies[b.separation].push_back(static_cast<int>(i));
        }
        for (std::size_t k = 0; k < grids.size(); ++k) {
            const LayerSeparation &settings = layers.separate[k];
            queryMargin = std::max(queryMargin, grids[k].Solve(settings.cellSize, settings.strength));
            for (std::size_t j = 0; j < grids[k].Count(); ++j) {
                const SeparationBody &body = grids[k].Body(j);
                btVector3 &origin = bodies[gridBodies[k][j]].body->getWorldTransform().getOrigin();
                origin.setX(body.x);
                origin.setZ(body.z);
            }
        }
    }

    void SyncBodiesBeforeStep() {
        for (std::size_t i = 0; i < bodies.size(); ++i) {
            BodyEntry &b = bodies[i];
            if (!b.inWorld)
                continue;
            RigidBody &rb = *b.rigidBody;
            const BodySettings s = Read(rb);
            if (!(s == b.applied)) {
                if (s.isKinematic != b.applied.isKinematic)
                    Rebuild(static_cast<int>(i));
                else
                    ApplySettings(b);
            }
            const Transform &t = rb.GetTransform();
            const std::uint64_t stamp = t.ChangeStamp();
            if (stamp != b.stamp) {
                if (t.LossyScale() != b.scale)
                    Rescale(static_cast<int>(i));
                else
                    Teleport(b);
                b.stamp = stamp;
            }
            if (b.hasChildParts)
                SyncChildParts(static_cast<int>(i));
            if (rb._movePending)
                BeginMove(b);
        }
    }

    // Code moved the object: the body goes there and keeps its velocity.
    void Teleport(BodyEntry &b) {
        const SceneObject &object = b.rigidBody->Object();
        const btTransform pose =
            b.offsetIsShift ? ShiftedPose(object, b.offset.getOrigin()) : ObjectPose(object) * b.offset;
        b.body->setWorldTransform(pose);
        b.body->setInterpolationWorldTransform(pose);
    }

    void Rescale(int index) {
        BodyEntry &b = bodies[index];
        for (int part : b.parts)
            BuildShape(colliders[part]);
        Rebuild(index);
    }

    // Colliders on child objects of a body: a code move of the child changes its place in the body.
    void SyncChildParts(int index) {
        BodyEntry &b = bodies[index];
        bool moved = false;
        for (int part : b.parts) {
            ColliderEntry &c = colliders[part];
            if (c.onBodyObject)
                continue;
            const Transform &t = c.collider->GetTransform();
            const std::uint64_t stamp = t.ChangeStamp();
            if (stamp == c.stamp)
                continue;
            c.stamp = stamp;
            if (t.LossyScale() != c.scale) {
                Rescale(index);
                return;
            }
            const btTransform local =
                ObjectPose(b.rigidBody->Object()).inverse() * ObjectPose(c.collider->Object()) * Translation(c.center);
            if (SameFrame(local, c.local))
                continue;
            c.local = local;
            moved = true;
            if (b.compound)
                b.compound->updateChildTransform(c.part, local, false);
        }
        if (!moved)
            return;
        if (b.compound) {
            b.compound->recalculateLocalAabb();
            return;
        }
        b.offset = colliders[b.parts[0]].local;
        b.inverseOffset = b.offset.inverse();
        b.offsetIsShift = IsTranslation(b.offset);
        Teleport(b);
    }

    void BeginMove(BodyEntry &b) {
        RigidBody &rb = *b.rigidBody;
        rb._movePending = false;
        btRigidBody &body = *b.body;
        const btTransform target = ToBullet(rb._moveTarget, rb.GetTransform().Rotation()) * b.offset;
        // Bullet gives a kinematic body the velocity that carries it from its interpolation pose to its pose, so it
        // sweeps there and pushes what is in the way.
        body.setInterpolationWorldTransform(body.getWorldTransform());
        body.setWorldTransform(target);
        b.moving = true;
        b.movingDynamic = !b.applied.isKinematic;
        if (!b.movingDynamic)
            return;
        b.savedLinear = body.getLinearVelocity();
        b.savedAngular = body.getAngularVelocity();
        b.savedForce = body.getTotalForce();
        body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        body.setMassProps(0.0f, btVector3(0, 0, 0));
        body.updateInertiaTensor();
    }

    void EndMove(BodyEntry &b, float seconds) {
        b.moving = false;
        btRigidBody &body = *b.body;
        body.setInterpolationWorldTransform(body.getWorldTransform());
        if (!b.movingDynamic)
            return;
        ApplySettings(b);
        // The move itself leaves the velocity as it was; forces added for this step still count.
        body.setLinearVelocity(b.savedLinear + b.savedForce * (body.getInvMass() * seconds));
        body.setAngularVelocity(b.savedAngular);
    }

    void SyncOwnObjectsBeforeStep() {
        bool rescaled = false;
        for (const int index : ownObjects) {
            ColliderEntry &c = colliders[index];
            const Transform &t = c.collider->GetTransform();
            const std::uint64_t stamp = t.ChangeStamp();
            if (stamp == c.stamp)
                continue;
            c.stamp = stamp;
            if (t.LossyScale() != c.scale) {
                MarkCollider(index);
                rescaled = true;
                continue;
            }
            c.object->setWorldTransform(ShiftedPose(c.collider->Object(), c.center));
        }
        // Rebuilt after the walk, which rebuilding would reorder.
        if (rescaled)
            Flush();
    }

    void SyncBodiesAfterStep(float seconds) {
        float motion = 0.0f;
        for (BodyEntry &b : bodies) {
            if (!b.inWorld)
                continue;
            const bool moved = b.moving;
            if (moved)
                EndMove(b, seconds);
            if (!moved && b.applied.isKinematic)
                continue;
            if (!moved)
                motion = std::max(motion, StepMotion(*b.body, seconds));
            WriteBack(b);
        }
        queryMargin += motion;
    }

    // How far any point of a dynamic body may have gone in the step after the broadphase last saw its box: the box
    // is taken where the step starts and no longer swept over the predicted motion.
    static float StepMotion(const btRigidBody &body, float seconds) {
        float motion = body.getLinearVelocity().length() * seconds;
        if (!body.getAngularVelocity().isZero()) {
            btVector3 centre;
            btScalar radius = 0;
            body.getCollisionShape()->getBoundingSphere(centre, radius);
            motion += body.getAngularVelocity().length() * seconds * (radius + centre.length());
        }
        return std::isfinite(motion) ? motion : 0.0f;
    }

    // The body's pose goes to its transform, and the stamps taken after the write keep it from counting as a move.
    void WriteBack(BodyEntry &b) {
        const btTransform &bodyPose = b.body->getWorldTransform();
        Transform &t = b.rigidBody->GetTransform();
        if (AllRotationFrozen(b.applied) && b.offsetIsShift) {
            t.SetPosition(FromBullet(bodyPose.getOrigin() - bodyPose.getBasis() * b.offset.getOrigin()));
        } else {
            const btTransform pose = bodyPose * b.inverseOffset;
            t.SetPositionAndRotation(FromBullet(pose.getOrigin()), FromBullet(pose.getRotation()));
        }
        b.stamp = t.ChangeStamp();
        if (!b.hasChildParts)
            return;
        for (int part : b.parts)
            if (!colliders[part].onBodyObject)
                colliders[part].stamp = colliders[part].collider->GetTransform().ChangeStamp();
    }

    // Contacts ------------------------------------------------------------------------------------------------------

    // The collider entry behind one side of a contact; `child` is the compound child the contact point is on.
    int EntryOf(const btCollisionObject &object, int child) const {
        if (object.getUserIndex() >= 0)
            return object.getUserIndex();
        const BodyEntry &b = bodies[object.getUserIndex3() - 1];
        if (child < 0 || child >= static_cast<int>(b.parts.size()))
            return -1;
        return b.parts[child];
    }

    void CollectContacts() {
        triggerPairs.clear();
        stayPairs.clear();
        const int manifolds = dispatcher->getNumManifolds();
        for (int i = 0; i < manifolds; ++i) {
            const btPersistentManifold &manifold = *dispatcher->getManifoldByIndexInternal(i);
            const int points = manifold.getNumContacts();
            if (points == 0)
                continue;
            const btCollisionObject &a = *manifold.getBody0();
            const btCollisionObject &b = *manifold.getBody1();
            const bool trigger = KindOf(a) == kTrigger || KindOf(b) == kTrigger;
            const float limit = trigger ? kTriggerTouching : kSolidTouching;
            int touching = -1;
            for (int j = 0; j < points && touching < 0; ++j)
                if (manifold.getContactPoint(j).getDistance() <= limit)
                    touching = j;
            if (touching < 0)
                continue;
            const btManifoldPoint &point = manifold.getContactPoint(touching);
            int first = EntryOf(a, point.m_index0);
            int second = EntryOf(b, point.m_index1);
            if (first < 0 || second < 0 || first == second)
                continue;
            if (hot[first].serial > hot[second].serial)
                std::swap(first, second);
            const Pair pair{(std::uint64_t(hot[first].serial) << 32) | hot[second].serial, first, second};
            if (trigger)
                triggerPairs.push_back(pair);
            else
                (ListensToStays(first) || ListensToStays(second) ? stayPairs : silentPairs).push_back(pair);
        }
        SortUnique(triggerPairs);
        SortUnique(stayPairs);
        SortUnique(silentPairs);
        touchingPairs = triggerPairs.size() + stayPairs.size() + silentPairs.size();
        silentPairs.clear();

        // Entered: touching now and not on the previous step.
        enters.clear();
        std::size_t before = 0;
        for (const Pair &pair : triggerPairs) {
            while (before < triggerBefore.size() && triggerBefore[before] < pair.key)
                ++before;
            if (before == triggerBefore.size() || triggerBefore[before] != pair.key)
                enters.push_back(pair);
        }
        triggerBefore.clear();
        for (const Pair &pair : triggerPairs)
            triggerBefore.push_back(pair.key);
    }

    // A radix sort over the bytes serials use (digits the same in every key are skipped): thousands of crowd contacts
    // sort every step.
    void SortUnique(std::vector<Pair> &pairs) {
        const std::size_t count = pairs.size();
        if (count > 1) {
            int serialBytes = 1;
            while (serialBytes < 4 && (nextSerial >> (8 * serialBytes)) != 0)
                ++serialBytes;
            const int passes = 2 * serialBytes;
            // One counting pass for every digit, then one scatter per digit that is not the same everywhere.
            std::size_t counts[8][256] = {};
            for (const Pair &pair : pairs)
                for (int pass = 0; pass < passes; ++pass)
                    ++counts[pass][Digit(pair.key, pass, serialBytes)];
            // Only ever grown: growing from a small size would allocate exactly what each step needs.
            if (sortScratch.size() < count)
                sortScratch.resize(count);
            Pair *from = pairs.data();
            Pair *to = sortScratch.data();
            for (int pass = 0; pass < passes; ++pass) {
                std::size_t *offsets = counts[pass];
                if (offsets[Digit(from[0].key, pass, serialBytes)] == count)
                    continue;
                std::size_t sum = 0;
                for (int digit = 0; digit < 256; ++digit) {
                    const std::size_t here = offsets[digit];
                    offsets[digit] = sum;
                    sum += here;
                }
                for (std::size_t i = 0; i < count; ++i)
                    to[offsets[Digit(from[i].key, pass, serialBytes)]++] = from[i];
                std::swap(from, to);
            }
            if (from != pairs.data())
                std::copy(from, from + count, pairs.data());
        }
        pairs.erase(
            std::unique(pairs.begin(), pairs.end(), [](const Pair &x, const Pair &y) { return x.key == y.key; }),
            pairs.end());
    }

    // Low half (the second serial) first: the last passes decide the order by the first serial.
    static unsigned Digit(std::uint64_t key, int pass, int serialBytes) {
        const int shift = pass < serialBytes ? 8 * pass : 32 + 8 * (pass - serialBytes);
        return static_cast<unsigned>(key >> shift) & 0xffu;
    }

    bool Live(int index, std::uint32_t serial) const {
        const HotCollider &h = hot[index];
        // A removal takes effect at the frame's end: until then its contacts still count, as the game's rules have it
        // (several bullets in one step may all strike an enemy that the first one killed).
        return h.serial == serial && h.collider;
    }

    void CacheBehaviours(HotCollider &h) const {
        const std::vector<Component *> &components = h.object->Components();
        h.cachedVersion = h.object->ComponentsVersion();
        h.cached = true;
        h.stayListeners = 0;
        h.triggerListeners = 0;
        h.anyStayListener = false;
        h.manyComponents = components.size() > 64;
        for (std::size_t k = 0; k < components.size(); ++k) {
            const ClassInfo &info = components[k]->Reflected();
            h.anyStayListener = h.anyStayListener || info.listensToCollisionStay;
            if (k >= 64)
                continue;
            if (info.listensToCollisionStay)
                h.stayListeners |= std::uint64_t(1) << k;
            if (info.listensToTriggerContact)
                h.triggerListeners |= std::uint64_t(1) << k;
        }
    }

    static bool Cached(const HotCollider &h) { return h.cached && h.cachedVersion == h.object->ComponentsVersion(); }

    // A stay pair neither of whose objects has a behaviour that listens is not delivered at all.
    bool ListensToStays(int index) {
        HotCollider &h = hot[index];
        if (!Cached(h))
            CacheBehaviours(h);
        return h.anyStayListener;
    }

    void DeliverContacts() {
        for (const Pair &pair : enters)
            Deliver(pair, &Behaviour::OnTriggerContact);
        for (const Pair &pair : stayPairs)
            Deliver(pair, &Behaviour::OnCollisionStay);
        enters.clear();
        stayPairs.clear();
    }

    using Callback = void (Behaviour::*)(Collider &);

    // One delivery of a pair: both sides are checked once, and again after every callback, since only a callback can
    // remove, disable or spawn anything (entries are reached by index: spawning may grow the tables).
    struct Delivery {
        int self;
        std::uint32_t selfSerial;
        int other;
        std::uint32_t otherSerial;
        Callback callback;
        bool called;
    };

    void Deliver(const Pair &pair, Callback callback) {
        if (!Live(pair.first, pair.FirstSerial()) || !Live(pair.second, pair.SecondSerial()))
            return;
        Delivery delivery{pair.first, pair.FirstSerial(), pair.second, pair.SecondSerial(), callback, false};
        if (!Notify(delivery))
            return;
        std::swap(delivery.self, delivery.other);
        std::swap(delivery.selfSerial, delivery.otherSerial);
        Notify(delivery);
    }

    // Calls the listening behaviours of one side's object with the other side; false once either side is no longer
    // live. Behaviours that do not override the callback would do nothing, so they are not called.
    bool Notify(Delivery &d) {
        if (!Cached(hot[d.self]))
            CacheBehaviours(hot[d.self]);
        const bool stays = d.callback == &Behaviour::OnCollisionStay;
        const std::uint64_t listeners = stays ? hot[d.self].stayListeners : hot[d.self].triggerListeners;
        if (!hot[d.self].manyComponents) {
            for (std::uint64_t rest = listeners; rest != 0; rest &= rest - 1)
                if (!Call(d, std::countr_zero(rest)))
                    return false;
            return true;
        }
        const SceneObject &object = *hot[d.self].object;
        for (std::size_t k = 0; k < object.Components().size(); ++k) {
            bool listens = k < 64 && ((listeners >> k) & 1u) != 0;
            if (k >= 64) {
                const ClassInfo &info = object.Components()[k]->Reflected();
                listens = stays ? info.listensToCollisionStay : info.listensToTriggerContact;
            }
            if (listens && !Call(d, k))
                return false;
        }
        return true;
    }

    bool Call(Delivery &d, std::size_t k) {
        if (d.called && (!Live(d.self, d.selfSerial) || !Live(d.other, d.otherSerial)))
            return false;
        const std::vector<Component *> &components = hot[d.self].object->Components();
        if (k >= components.size())
            return false;
        Component *component = components[k];
        if (!component->IsActive())
            return true;
        d.called = true;
        (static_cast<Behaviour *>(component)->*d.callback)(*hot[d.other].collider);
        return true;
    }

    // Queries -------------------------------------------------------------------------------------------------------

    void OverlapSphere(Vec3 center, float radius, std::uint32_t mask, std::vector<Collider *> &out, bool triggers) {
        out.clear();
        found.clear();
        Flush();
        QueryCollector collector;
        collector.impl = this;
        collector.center = ToBullet(center);
        collector.radius = radius;
        collector.mask = mask;
        collector.triggers = triggers;
        // Separation moved bodies after the broadphase last saw them; the exact test below still decides.
        const btDbvtVolume volume = btDbvtVolume::FromCR(collector.center, radius + queryMargin);
        for (btDbvt &tree : broadphase->m_sets)
            tree.collideTVNoStackAlloc(tree.m_root, volume, queryStack, collector);
        broadphase->ForEachCrowdLeaf([&](const btDbvtNode &leaf) {
            if (Intersect(leaf.volume, volume))
                collector.Process(&leaf);
        });
        std::sort(found.begin(), found.end(), [](const Found &x, const Found &y) { return x.serial < y.serial; });
        for (const Found &f : found)
            out.push_back(f.collider);
    }

    void TestQuery(const btCollisionObject &object, const QueryCollector &query) {
        if (!IsBody(object)) {
            TestCollider(object.getUserIndex(), object.getWorldTransform(), query);
            return;
        }
        const BodyEntry &b = bodies[object.getUserIndex3() - 1];
        const btTransform bodyFrame = object.getWorldTransform() * b.inverseOffset;
        for (int part : b.parts)
            TestCollider(part, bodyFrame * colliders[part].local, query);
    }

    void TestCollider(int index, const btTransform &frame, const QueryCollector &query) {
        const ColliderEntry &c = colliders[index];
        if (!c.collider || !((query.mask >> c.layer) & 1u) || (c.trigger && !query.triggers))
            return;
        if (SphereOverlaps(c.dims, frame, query.center, query.radius))
            found.push_back({c.serial, c.collider});
    }

    BulletPhysicsWorld &self;
    PhysicsSettings settings;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<CrowdBroadphase> broadphase;
    std::unique_ptr<GrowingSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    btEmptyShape emptyShape;
    PairFilter filter;
    CrowdPairing crowdPairing{filter};
    PhysicsLayers layers;
    std::vector<std::string> reportedLayers;

    std::vector<ColliderEntry> colliders;
    std::vector<HotCollider> hot;
    std::vector<int> freeColliders;
    std::vector<int> ownObjects;
    std::vector<BodyEntry> bodies;
    std::vector<int> freeBodies;
    std::vector<int> pendingColliders;
    std::vector<int> pendingBodies;
    std::uint32_t nextSerial = 0;
    bool adopted = false;

    std::vector<Pair> triggerPairs;
    std::vector<Pair> stayPairs;
    std::vector<Pair> silentPairs;
    std::vector<Pair> enters;
    std::vector<Pair> sortScratch;
    std::vector<std::uint64_t> triggerBefore;
    std::size_t touchingPairs = 0;

    // One grid per entry of the layer table's "separate", and the body entry behind each of its bodies.
    std::vector<SeparationGrid> grids;
    std::vector<std::vector<int>> gridBodies;
    // How far a body may be from where the broadphase last saw it (the step's motion and separation's push): queries
    // widen their broadphase search by it.
    float queryMargin = 0.0f;

    btAlignedObjectArray<const btDbvtNode *> queryStack;
    std::vector<Found> found;
};

BulletPhysicsWorld::BulletPhysicsWorld(PhysicsSettings settings) : _impl(std::make_unique<Impl>(*this, settings)) {}

BulletPhysicsWorld::~BulletPhysicsWorld() = default;

BulletPhysicsWorld *BulletPhysicsWorld::Current() {
    return Engine::Exists() ? Of(Engine::Current()) : nullptr;
}

void BulletPhysicsWorld::Step(float seconds) {
    _impl->Step(seconds);
}

void BulletPhysicsWorld::DeliverContacts() {
    _impl->DeliverContacts();
}

void BulletPhysicsWorld::SetLayers(PhysicsLayers layers) {
    if (layers.names.empty() || layers.collidesWith.size() != layers.names.size()) {
        Log::Error("physics", "a layer table needs one collision mask per layer name; the table was not changed");
        return;
    }
    for (const LayerSeparation &separation : layers.separate)
        if (separation.layer < 0 || separation.layer >= static_cast<int>(layers.names.size()) ||
            !(separation.cellSize > 0.0f) || !(separation.strength > 0.0f) || separation.strength > 1.0f) {
            Log::Error("physics", "a separated layer needs a known layer, a cell size above 0 and a strength in (0, "
                                  "1]; the table was not changed");
            return;
        }
    _impl->layers = std::move(layers);
    _impl->filter.SetLayers(_impl->layers);
    _impl->grids.resize(_impl->layers.separate.size());
    _impl->crowdPairing.crowdLayers = 0;
    for (const LayerSeparation &separation : _impl->layers.separate)
        _impl->crowdPairing.crowdLayers |= 1u << separation.layer;
    _impl->gridBodies.resize(_impl->layers.separate.size());
    _impl->reportedLayers.clear();
    // Every collider looks its layer up again, and every body takes its new layer with it.
    for (std::size_t i = 0; i < _impl->colliders.size(); ++i)
        if (_impl->colliders[i].collider)
            _impl->MarkCollider(static_cast<int>(i));
    for (std::size_t i = 0; i < _impl->bodies.size(); ++i)
        if (_impl->bodies[i].rigidBody)
            _impl->MarkBody(static_cast<int>(i));
}

const PhysicsLayers &BulletPhysicsWorld::Layers() const {
    return _impl->layers;
}

void BulletPhysicsWorld::OverlapSphere(Vec3 center, float radius, std::uint32_t layerMask, std::vector<Collider *> &out,
                                       bool includeTriggers) {
    _impl->OverlapSphere(center, radius, layerMask, out, includeTriggers);
}

std::size_t BulletPhysicsWorld::TouchingPairCount() const {
    return _impl->touchingPairs;
}

void BulletPhysicsWorld::AddCollider(Collider &collider) {
    _impl->AddCollider(collider);
}
void BulletPhysicsWorld::RemoveCollider(Collider &collider) {
    _impl->RemoveCollider(collider);
}
void BulletPhysicsWorld::AddBody(RigidBody &body) {
    _impl->AddBody(body);
}
void BulletPhysicsWorld::RemoveBody(RigidBody &body) {
    _impl->RemoveBody(body);
}

RigidBody *BulletPhysicsWorld::BodyOf(const Collider &collider) const {
    if (collider._entry < 0)
        return nullptr;
    const Impl::ColliderEntry &c = _impl->colliders[collider._entry];
    if (c.body >= 0)
        return _impl->bodies[c.body].rigidBody;
    if (!c.pending)
        return nullptr;
    // It started acting since the last step: the body it is about to join.
    const int owner = _impl->OwnerOf(collider);
    return owner < 0 ? nullptr : _impl->bodies[owner].rigidBody;
}

void BulletPhysicsWorld::BodyPose(const RigidBody &body, Vec3 &position, Quat &rotation) const {
    const Transform &t = body.GetTransform();
    position = t.Position();
    rotation = t.Rotation();
    if (body._entry < 0)
        return;
    const Impl::BodyEntry &b = _impl->bodies[body._entry];
    // Before the body joined the world, or after code moved the object, the transform is where the body will be.
    if (!b.inWorld || t.ChangeStamp() != b.stamp)
        return;
    const btTransform pose = b.body->getWorldTransform() * b.inverseOffset;
    position = FromBullet(pose.getOrigin());
    rotation = FromBullet(pose.getRotation());
}

} // namespace platform
