#pragma once
// Bullet's step as the bridge uses it: no body has continuous collision, nothing sleeps (every object is kept awake)
// and there are no joints. Then Bullet's prediction of every body's motion is thrown away each step, its islands only
// batch bodies for the solver, and the solver's work for a body that touches nothing is adding its forces to its
// velocity. This world skips the prediction and the islands, hands the solver only the bodies in contact, and adds
// the forces of the others itself, with the solver's own formulas. Where the conditions do not hold (a body asks for
// continuous collision, a joint is added) each step is left as Bullet has it.

#include <btBulletDynamicsCommon.h>
#include <vector>

namespace platform::bullet {

class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

protected:
    void predictUnconstraintMotion(btScalar timeStep) override;
    void createPredictiveContacts(btScalar timeStep) override;
    void calculateSimulationIslands() override;
    void solveConstraints(btContactSolverInfo &info) override;
    // As Bullet integrates, except that a body that does not turn keeps its basis as it is instead of taking it
    // through a quaternion and back: the crowd's bodies have their rotation frozen.
    void integrateTransforms(btScalar timeStep) override;

private:
    // What the solver does to a body no contact touches: the step's force and torque impulses (and the implicit
    // gyroscopic term Bullet gives every body by default, zero while the body does not turn).
    static void AddForces(btRigidBody &body, btScalar timeStep);

    bool _plain = false;
    std::vector<char> _inContact;
    btAlignedObjectArray<btPersistentManifold *> _manifolds;
    btAlignedObjectArray<btCollisionObject *> _bodies;
};

} // namespace platform::bullet
