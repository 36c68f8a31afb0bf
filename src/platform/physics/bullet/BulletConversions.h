#pragma once
// Conversions between our GLM types and Bullet's. Private to the physics folder (it includes Bullet): game code never
// includes it.

#include "platform/core/Types.h"

#include <LinearMath/btTransform.h>

namespace platform::bullet {

inline btVector3 ToBullet(Vec3 v) {
    return btVector3(v.x, v.y, v.z);
}
inline Vec3 FromBullet(const btVector3 &v) {
    return Vec3(v.x(), v.y(), v.z());
}
inline btQuaternion ToBullet(Quat q) {
    return btQuaternion(q.x, q.y, q.z, q.w);
}
inline Quat FromBullet(const btQuaternion &q) {
    return Quat(q.w(), q.x(), q.y(), q.z());
}
inline btTransform ToBullet(Vec3 position, Quat rotation) {
    return btTransform(ToBullet(rotation), ToBullet(position));
}

} // namespace platform::bullet
