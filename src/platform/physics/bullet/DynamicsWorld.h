#pragma once
// Bullet's step as the bridge uses it: no body has continuous collision, nothing sleeps (every object is kept awake)
// and there are no joints. Then Bullet's prediction of every body's motion is thrown away each step, its islands only
// batch bodies for the solver, and the solver's work for a body that touches nothing is adding its forces to its
// velocity. This world skips the prediction and the islands, hands the solver only the bodies in contact, and adds
// the forces of the others itself, with the solver's own formulas. Where the conditions do not hold (a body asks for
// continuous collision, a joint is added) each step is left as Bullet has it.
//
// The crowd (bodies whose user index 2 carries the crowd flag, each a member of the physics world's crowd table) is
// stepped in two passes over that table, in its order, instead of Bullet's ten walks over every body: before the
// collision detection, gravity, damping (or a kinematic body's velocity) and the broadphase box; after the solver, the
// forces of those that touch nothing, the motion, and clearing the forces. The formulas are Bullet's own, each applied
// to a body at the same point of the step as Bullet applies it, so the results are Bullet's. The world makes every
// crowd member awake for good, with no continuous collision and no gyroscopic term but the implicit body one: the
// members need no check.
//
// A member whose state is in its row (CrowdMember::InRow) is stepped there: its body is filled from the row only for
// the narrowphase and the solver, when the broadphase pairs it with something outside the crowd, and read back after
// the solver. A step that is not the plain one holds every member in its body from its start to its end.

#include "platform/physics/bullet/CrowdBroadphase.h"
#include "platform/physics/bullet/CrowdMember.h"

#include <btBulletDynamicsCommon.h>
#include <vector>

namespace platform::bullet {

class DynamicsWorld final : public btDiscreteDynamicsWorld {
public:
    DynamicsWorld(btDispatcher *dispatcher, CrowdBroadphase *broadphase, btConstraintSolver *solver,
                  btCollisionConfiguration *configuration, int crowdFlag, std::vector<CrowdMember> &crowd)
        : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration), _crowdFlag(crowdFlag),
          _crowdBroadphase(*broadphase), _crowd(crowd) {}

    using btDiscreteDynamicsWorld::addRigidBody;
    void addRigidBody(btRigidBody *body, int group, int mask) override;
    void removeRigidBody(btRigidBody *body) override;
    void addCollisionObject(btCollisionObject *object, int group, int mask) override;
    void removeCollisionObject(btCollisionObject *object) override;
    void updateAabbs() override;
    void clearForces() override;
    void applyGravity() override;
    void synchronizeMotionStates() override;
    // Boxes and pairs as Bullet finds them; then the members paired with anything get their state into their body
    // before the narrowphase reads their poses.
    void performDiscreteCollisionDetection() override;
    // Room for `share` more objects and contacts than the most so far in the step's own lists (a warm-up's end).
    void ReserveAhead(float share);

protected:
    void saveKinematicState(btScalar timeStep) override;
    void predictUnconstraintMotion(btScalar timeStep) override;
    void createPredictiveContacts(btScalar timeStep) override;
    void calculateSimulationIslands() override;
    void solveConstraints(btContactSolverInfo &info) override;
    // As Bullet integrates, except that a body that does not turn keeps its basis as it is instead of taking it
    // through a quaternion and back: the crowd's bodies have their rotation frozen.
    void integrateTransforms(btScalar timeStep) override;
    void updateActivationState(btScalar timeStep) override;

private:
    // What the solver does to a body no contact touches: the step's force and torque impulses (and the implicit
    // gyroscopic term Bullet gives every body by default, zero while the body does not turn).
    static void AddForces(btRigidBody &body, btScalar timeStep);
    static void Integrate(btRigidBody &body, btScalar timeStep);
    // updateSingleAabb for a member, from the box size kept in its slot: the same operations as Bullet's getAabb of
    // its capsule or sphere and the contact threshold, without the calls through the shape and the broadphase.
    void UpdateMemberAabb(CrowdMember &member, const btTransform &pose);
    // btRigidBody::applyDamping (the bridge's bodies have no additional damping) with the powers kept in the slot.
    static void DampMember(CrowdMember &member, btRigidBody &body, btScalar timeStep);
    // The same for a member whose state is in its row: it does not turn, so its angular velocity is zero.
    static void DampRow(CrowdMember &member, btScalar timeStep);
    CrowdMember &MemberOf(const btCollisionObject &object) {
        return _crowd[static_cast<std::size_t>(object.getUserIndex3() - 1)];
    }
    bool IsCrowd(const btCollisionObject &object) const { return (object.getUserIndex2() & _crowdFlag) != 0; }
    // Whether this step (from saveKinematicState to clearForces) is the plain one.
    bool Plain() const { return _plain && _stepping; }

    int _crowdFlag;
    CrowdBroadphase &_crowdBroadphase;
    bool _plain = false;
    bool _stepping = false;
    std::vector<char> _inContact;
    btAlignedObjectArray<btPersistentManifold *> _manifolds;
    btAlignedObjectArray<btCollisionObject *> _bodies;
    // The crowd table (a member with a grid is in this world; the step keeps its damping powers there), and per
    // collision object (by its world array index) whether it is crowd.
    std::vector<CrowdMember> &_crowd;
    std::vector<char> _crowdAt;
    // The non-static bodies that are not crowd.
    std::vector<btRigidBody *> _others;
    // The members held for the narrowphase and solver of this step (by entry), given back after the solver.
    std::vector<int> _heldForStep;
};

} // namespace platform::bullet
