#pragma once
// Bullet sizes some of its solver's scratch arrays to exactly what a step needs, so a crowd that slowly packs tighter
// reallocates them step after step; growing them geometrically first ends that within a few steps.

#include <algorithm>
#include <btBulletDynamicsCommon.h>

namespace platform::bullet {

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

} // namespace platform::bullet
