#pragma once
// Scene objects' poses in Bullet's terms, and the small frame tests the sync uses. Kept inline: the sync runs them for
// every body on every step.

#include "platform/core/SceneObject.h"
#include "platform/physics/bullet/BulletConversions.h"

#include <LinearMath/btTransform.h>

namespace platform::bullet {

inline btTransform ObjectPose(const SceneObject &object) {
    const Transform &t = object.GetTransform();
    return ToBullet(t.Position(), t.Rotation());
}

// The object's pose, then a shift in its own axes: the common case of a frame relative to an object, without the
// matrix product of composing two transforms.
inline btTransform ShiftedPose(const SceneObject &object, const btVector3 &shift) {
    btTransform pose = ObjectPose(object);
    pose.getOrigin() += pose.getBasis() * shift;
    return pose;
}

inline bool IsTranslation(const btTransform &t) {
    const btMatrix3x3 &m = t.getBasis();
    return m[0] == btVector3(1, 0, 0) && m[1] == btVector3(0, 1, 0) && m[2] == btVector3(0, 0, 1);
}

inline btTransform Translation(const btVector3 &offset) {
    return btTransform(btQuaternion::getIdentity(), offset);
}

inline bool SameFrame(const btTransform &a, const btTransform &b) {
    const float kTolerance = 1e-6f;
    if ((a.getOrigin() - b.getOrigin()).length2() > kTolerance * kTolerance)
        return false;
    for (int row = 0; row < 3; ++row)
        if ((a.getBasis()[row] - b.getBasis()[row]).length2() > kTolerance * kTolerance)
            return false;
    return true;
}

} // namespace platform::bullet
