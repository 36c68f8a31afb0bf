#include "platform/physics/bullet/DynamicsWorld.h"

namespace platform::bullet {

void DynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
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

void DynamicsWorld::createPredictiveContacts(btScalar timeStep) {
    if (!_plain) {
        btDiscreteDynamicsWorld::createPredictiveContacts(timeStep);
        return;
    }
    // The hit fractions go back to 1 where the bodies are integrated.
    releasePredictiveContacts();
}

void DynamicsWorld::calculateSimulationIslands() {
    if (!_plain)
        btDiscreteDynamicsWorld::calculateSimulationIslands();
}

// Inline, as the solve below calls it for every body that touches nothing.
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

void DynamicsWorld::integrateTransforms(btScalar timeStep) {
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

} // namespace platform::bullet
