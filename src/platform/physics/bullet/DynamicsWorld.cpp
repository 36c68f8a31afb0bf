#include "platform/physics/bullet/DynamicsWorld.h"

#include "platform/core/SpareBuffers.h"
#include "platform/physics/bullet/Prefetch.h"

#include <algorithm>

namespace platform::bullet {
namespace {

// How many members ahead the first crowd pass asks for a proxy's memory.
constexpr std::size_t kProxiesAhead = 8;
constexpr std::size_t kBodiesAhead = 4;

// A held member's body for a crowd pass: its pose, flags, velocities, factors, gravity and forces, all in its first ten
// cache lines. The bodies are walked in slab order, but too far apart for the processor to see the walk coming.
void PrefetchBody(const btRigidBody *body) {
    const char *start = reinterpret_cast<const char *>(body);
    for (std::size_t offset = 0; offset < 576; offset += 128)
        Prefetch(start + offset);
}

} // namespace

void DynamicsWorld::addRigidBody(btRigidBody *body, int group, int mask) {
    const bool moving = body->getCollisionShape() && !body->isStaticObject();
    const bool crowd = moving && IsCrowd(*body);
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
    if (body->getWorldArrayIndex() < 0)
        return;
    if (crowd)
        _crowdAt[static_cast<std::size_t>(body->getWorldArrayIndex())] = 1;
    else if (moving)
        _others.push_back(body);
}

void DynamicsWorld::addCollisionObject(btCollisionObject *object, int group, int mask) {
    btDiscreteDynamicsWorld::addCollisionObject(object, group, mask);
    // Bullet puts the object at the end of its array; a body joins the crowd in addRigidBody.
    _crowdAt.resize(static_cast<std::size_t>(getNumCollisionObjects()), 0);
}

void DynamicsWorld::removeRigidBody(btRigidBody *body) {
    const int index = body->getWorldArrayIndex();
    if (index >= 0 && index < getNumCollisionObjects()) {
        if (!_crowdAt[static_cast<std::size_t>(index)])
            if (const auto found = std::find(_others.begin(), _others.end(), body); found != _others.end())
                _others.erase(found);
        // Bullet moves its last object into the freed place.
        _crowdAt[static_cast<std::size_t>(index)] = _crowdAt.back();
        _crowdAt.pop_back();
    }
    btDiscreteDynamicsWorld::removeRigidBody(body);
}

void DynamicsWorld::removeCollisionObject(btCollisionObject *object) {
    if (btRigidBody *body = btRigidBody::upcast(object)) {
        removeRigidBody(body);
        return;
    }
    const int index = object->getWorldArrayIndex();
    if (index >= 0 && index < getNumCollisionObjects()) {
        _crowdAt[static_cast<std::size_t>(index)] = _crowdAt.back();
        _crowdAt.pop_back();
    }
    btDiscreteDynamicsWorld::removeCollisionObject(object);
}

void DynamicsWorld::ReserveAhead(float share) {
    ReserveShareAhead(_inContact, share);
    ReserveShareAhead(_crowdAt, share);
    ReserveShareAhead(_others, share);
    ReserveShareAhead(_heldForStep, share);
    _manifolds.reserve(static_cast<int>(WithShareAhead(static_cast<std::size_t>(_manifolds.capacity()), share)));
    _bodies.reserve(static_cast<int>(WithShareAhead(static_cast<std::size_t>(_bodies.capacity()), share)));
}

// The first call of a step: whether it is a plain one is settled here, for all of it.
void DynamicsWorld::saveKinematicState(btScalar timeStep) {
    _stepping = true;
    _plain = m_constraints.size() == 0;
    for (std::size_t i = 0; i < _others.size() && _plain; ++i) {
        const btRigidBody &body = *_others[i];
        _plain = body.getCcdSquareMotionThreshold() == 0 && body.getActivationState() == DISABLE_DEACTIVATION;
    }
    // Without the prediction, the boxes of moving bodies need not reach over it either.
    getDispatchInfo().m_useContinuous = !_plain;
    if (!_plain) {
        // Bullet's own path reads and writes every body: the members' state goes into theirs until clearForces.
        for (CrowdMember &member : _crowd)
            member.Hold();
        btDiscreteDynamicsWorld::saveKinematicState(timeStep);
        return;
    }
    // The crowd's kinematic bodies (those on a move) are saved in the first crowd pass.
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        if (_crowdAt[static_cast<std::size_t>(i)])
            continue;
        btRigidBody *body = btRigidBody::upcast(m_collisionObjects[i]);
        if (body && body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject())
            body->saveKinematicState(timeStep);
    }
}

void DynamicsWorld::applyGravity() {
    if (!Plain()) {
        btDiscreteDynamicsWorld::applyGravity();
        return;
    }
    for (btRigidBody *body : _others)
        if (body->isActive())
            body->applyGravity();
}

// The first crowd pass: for each member what Bullet does to it before the collision detection, in Bullet's order
// (kinematic state, gravity, damping, box); nothing of this reads another body.
void DynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
    if (!Plain()) {
        btDiscreteDynamicsWorld::predictUnconstraintMotion(timeStep);
        return;
    }
    for (btRigidBody *body : _others)
        if (!body->isStaticOrKinematicObject())
            body->applyDamping(timeStep);
    for (std::size_t i = 0; i < _crowd.size(); ++i) {
        if (i + kProxiesAhead < _crowd.size() && _crowd[i + kProxiesAhead].grid >= 0)
            Prefetch(_crowd[i + kProxiesAhead].proxy);
        if (i + kBodiesAhead < _crowd.size() && _crowd[i + kBodiesAhead].grid >= 0 && _crowd[i + kBodiesAhead].held)
            PrefetchBody(_crowd[i + kBodiesAhead].body);
        CrowdMember &member = _crowd[i];
        if (member.grid < 0)
            continue;
        if (!member.held) {
            // A dynamic body that does not turn: applyGravity, applyDamping, then its box.
            if (member.active)
                member.totalForce += member.gravityForce;
            DampRow(member, timeStep);
            if (m_forceUpdateAllAabbs || member.active)
                UpdateMemberAabb(member, member.RowPose());
            continue;
        }
        btRigidBody *body = member.body;
        if (body->isKinematicObject()) {
            body->saveKinematicState(timeStep);
        } else if (!body->isStaticOrKinematicObject()) {
            // applyGravity, whose static or kinematic test has just been made.
            if (body->isActive())
                body->applyCentralForce(body->getGravity());
            DampMember(member, *body, timeStep);
        }
        if (m_forceUpdateAllAabbs || body->isActive())
            UpdateMemberAabb(member, body->getWorldTransform());
    }
}

inline void DynamicsWorld::DampMember(CrowdMember &member, btRigidBody &body, btScalar timeStep) {
    if (member.decayStep != timeStep) {
        member.linearDecay = btPow(btScalar(1) - body.getLinearDamping(), timeStep);
        member.angularDecay = btPow(btScalar(1) - body.getAngularDamping(), timeStep);
        member.decayStep = timeStep;
    }
    body.setLinearVelocity(body.getLinearVelocity() * member.linearDecay);
    body.setAngularVelocity(body.getAngularVelocity() * member.angularDecay);
}

inline void DynamicsWorld::DampRow(CrowdMember &member, btScalar timeStep) {
    if (member.decayStep != timeStep) {
        member.linearDecay = btPow(btScalar(1) - member.body->getLinearDamping(), timeStep);
        member.angularDecay = btPow(btScalar(1) - member.body->getAngularDamping(), timeStep);
        member.decayStep = timeStep;
    }
    member.linearVelocity = member.linearVelocity * member.linearDecay;
}

inline void DynamicsWorld::UpdateMemberAabb(CrowdMember &member, const btTransform &pose) {
    btVector3 extent(member.radius, member.halfHeight, member.radius);
    if (member.boxTurns) {
        const btMatrix3x3 turned = pose.getBasis().absolute();
        extent = extent.dot3(turned[0], turned[1], turned[2]);
    }
    const btVector3 threshold(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    btVector3 aabbMin = pose.getOrigin() - extent;
    btVector3 aabbMax = pose.getOrigin() + extent;
    aabbMin -= threshold;
    aabbMax += threshold;
    // As Bullet does with a moving body whose box has grown absurd: it leaves the simulation.
    if ((aabbMax - aabbMin).length2() < btScalar(1e12)) {
        _crowdBroadphase.SetMemberAabb(member.proxy, aabbMin, aabbMax);
    } else {
        member.body->setActivationState(DISABLE_SIMULATION);
        member.active = false;
    }
}

void DynamicsWorld::updateAabbs() {
    if (!Plain()) {
        btDiscreteDynamicsWorld::updateAabbs();
        return;
    }
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        if (_crowdAt[static_cast<std::size_t>(i)])
            continue;
        btCollisionObject *object = m_collisionObjects[i];
        if (m_forceUpdateAllAabbs || object->isActive())
            updateSingleAabb(object);
    }
}

void DynamicsWorld::performDiscreteCollisionDetection() {
    if (!Plain()) {
        btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
        return;
    }
    updateAabbs();
    computeOverlappingPairs();
    // Members meet only what is outside the crowd, so each pair names at most one of them.
    btOverlappingPairCache &cache = *m_broadphasePairCache->getOverlappingPairCache();
    const int pairs = cache.getNumOverlappingPairs();
    btBroadphasePair *pair = pairs ? cache.getOverlappingPairArrayPtr() : nullptr;
    for (int i = 0; i < pairs; ++i)
        for (const btBroadphaseProxy *proxy : {pair[i].m_pProxy0, pair[i].m_pProxy1}) {
            const auto &object = *static_cast<const btCollisionObject *>(proxy->m_clientObject);
            if (!IsCrowd(object))
                continue;
            CrowdMember &member = MemberOf(object);
            if (!member.InRow())
                continue;
            member.Hold();
            _heldForStep.push_back(object.getUserIndex3() - 1);
        }
    if (btDispatcher *dispatcher = getDispatcher())
        dispatcher->dispatchAllCollisionPairs(&cache, getDispatchInfo(), m_dispatcher1);
}

void DynamicsWorld::createPredictiveContacts(btScalar timeStep) {
    if (!Plain()) {
        btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
        return;
    }
    // The hit fractions go back to 1 where the bodies are integrated.
    releasePredictiveContacts();
}

void DynamicsWorld::calculateSimulationIslands() {
    if (!Plain())
        btDiscreteDynamicsWorld::calculateSimulationIslands();
}

// Inline, as the passes below call it for every body that touches nothing.
inline void DynamicsWorld::AddForces(btRigidBody &body, btScalar timeStep) {
    if (body.getInvMass() == 0)
        return;
    body.setLinearVelocity(body.getLinearVelocity() + body.getTotalForce() * body.getInvMass() * timeStep);
    btVector3 turn = body.getTotalTorque() * body.getInvInertiaTensorWorld() * timeStep;
    if ((body.getFlags() & BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY) && !body.getAngularVelocity().isZero())
        turn += body.computeGyroscopicImpulseImplicit_Body(timeStep);
    body.setAngularVelocity(body.getAngularVelocity() + turn);
}

void DynamicsWorld::solveConstraints(btContactSolverInfo &info) {
    if (!Plain()) {
        btDiscreteDynamicsWorld::solveConstraints(info);
        return;
    }
    btDispatcher &dispatcher = *getDispatcher();
    const auto objects = static_cast<std::size_t>(getNumCollisionObjects());
    // assign alone would grow the list to the exact count each time the world gains an object.
    if (_inContact.capacity() < objects)
        _inContact.reserve(std::max(objects, 2 * _inContact.capacity()));
    _inContact.assign(objects, 0);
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
                if (IsCrowd(*object))
                    MemberOf(*object).inContact = true;
            }
        }
    }
    // The crowd's bodies that touch nothing get their forces in the second crowd pass.
    for (btRigidBody *body : _others) {
        if (body->isStaticOrKinematicObject() || _inContact[static_cast<std::size_t>(body->getWorldArrayIndex())])
            continue;
        if (body->getFlags() & (BT_ENABLE_GYROSCOPIC_FORCE_EXPLICIT | BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_WORLD))
            _bodies.push_back(body);
        else
            AddForces(*body, info.m_timeStep);
    }
    if (_bodies.size() != 0) {
        m_constraintSolver->prepareSolve(getNumCollisionObjects(), manifolds);
        m_constraintSolver->solveGroup(&_bodies[0], _bodies.size(), _manifolds.size() ? &_manifolds[0] : nullptr,
                                       _manifolds.size(), nullptr, 0, info, m_debugDrawer, &dispatcher);
        m_constraintSolver->allSolved(info, m_debugDrawer);
    }
    // Bullet is done with them: the solver's velocities and poses go back to the rows.
    for (const int index : _heldForStep)
        _crowd[static_cast<std::size_t>(index)].Settle();
    _heldForStep.clear();
}

inline void DynamicsWorld::Integrate(btRigidBody &body, btScalar timeStep) {
    body.setHitFraction(1);
    if (!body.isActive() || body.isStaticOrKinematicObject())
        return;
    btTransform next;
    if (body.getAngularVelocity().isZero()) {
        next = body.getWorldTransform();
        next.getOrigin() += body.getLinearVelocity() * timeStep;
    } else {
        body.predictIntegratedTransform(timeStep, next);
    }
    body.proceedToTransform(next);
}

// The second crowd pass: the forces of members no contact touches (the solver's share for them), the motion, and
// the forces cleared as at the end of Bullet's step (nothing reads them in between).
void DynamicsWorld::integrateTransforms(btScalar timeStep) {
    if (!Plain()) {
        btDiscreteDynamicsWorld::integrateTransforms(timeStep);
        return;
    }
    for (btRigidBody *body : _others)
        Integrate(*body, timeStep);
    const btScalar solverStep = getSolverInfo().m_timeStep;
    for (std::size_t i = 0; i < _crowd.size(); ++i) {
        if (i + kBodiesAhead < _crowd.size() && _crowd[i + kBodiesAhead].grid >= 0 && _crowd[i + kBodiesAhead].held)
            PrefetchBody(_crowd[i + kBodiesAhead].body);
        CrowdMember &member = _crowd[i];
        if (member.grid < 0)
            continue;
        const bool inContact = member.inContact;
        member.inContact = false;
        if (!member.held) {
            // AddForces, Integrate and clearForces of a dynamic body that does not turn.
            if (!inContact && member.inverseMass != 0)
                member.linearVelocity = member.linearVelocity + member.totalForce * member.inverseMass * solverStep;
            if (member.active)
                member.SetRowOrigin(member.RowOrigin() + member.linearVelocity * timeStep);
            member.totalForce.setValue(0, 0, 0);
            continue;
        }
        btRigidBody *body = member.body;
        if (!body->isStaticOrKinematicObject() && !_inContact[static_cast<std::size_t>(body->getWorldArrayIndex())])
            AddForces(*body, solverStep);
        Integrate(*body, timeStep);
        body->clearForces();
    }
}

// Nothing of the crowd sleeps or wants to: Bullet's walk would leave every member as it is.
void DynamicsWorld::updateActivationState(btScalar timeStep) {
    if (!Plain()) {
        btDiscreteDynamicsWorld::updateActivationState(timeStep);
        return;
    }
    for (btRigidBody *body : _others) {
        body->updateDeactivation(timeStep);
        if (body->wantsSleeping()) {
            if (body->isStaticOrKinematicObject()) {
                body->setActivationState(ISLAND_SLEEPING);
            } else {
                if (body->getActivationState() == ACTIVE_TAG)
                    body->setActivationState(WANTS_DEACTIVATION);
                if (body->getActivationState() == ISLAND_SLEEPING) {
                    body->setAngularVelocity(btVector3(0, 0, 0));
                    body->setLinearVelocity(btVector3(0, 0, 0));
                }
            }
        } else if (body->getActivationState() != DISABLE_DEACTIVATION) {
            body->setActivationState(ACTIVE_TAG);
        }
    }
}

// The crowd has no motion states.
void DynamicsWorld::synchronizeMotionStates() {
    if (!Plain() || m_synchronizeAllMotionStates) {
        btDiscreteDynamicsWorld::synchronizeMotionStates();
        return;
    }
    for (btRigidBody *body : _others)
        if (body->isActive())
            synchronizeSingleMotionState(body);
}

// The last call of a step (and the only one of a step of no time); the crowd's forces were cleared as it moved.
void DynamicsWorld::clearForces() {
    if (!Plain()) {
        btDiscreteDynamicsWorld::clearForces();
        // A step of no time clears the forces too, those kept in the rows included.
        for (CrowdMember &member : _crowd)
            if (member.InRow())
                member.totalForce.setValue(0, 0, 0);
        if (_stepping)
            for (CrowdMember &member : _crowd)
                member.Settle();
    } else {
        for (btRigidBody *body : _others)
            body->clearForces();
    }
    _stepping = false;
}

} // namespace platform::bullet
