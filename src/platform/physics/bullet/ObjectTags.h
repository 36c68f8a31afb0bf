#pragma once
// What the pair filter needs to know of a Bullet object, packed into its user indices:
//   userIndex   the collider entry behind it: its own object's, or a body's single solid collider (-1 for a compound
//               or a ghost, whose contact points name the compound child)
//   userIndex2  layer in bits 0-7, kind in bits 8-11, bit 12 set for bodies, bit 13 for bodies kept apart by
//               separation
//   userIndex3  body tag: body entry + 1 for everything a body carries (its shape and its triggers), else 0

#include <btBulletCollisionCommon.h>

namespace platform::bullet {

enum ObjectKind : int { kGhost = 0, kStaticSolid = 1, kKinematicSolid = 2, kDynamicSolid = 3, kTrigger = 4 };
constexpr int kLayerBits = 0xff;
constexpr int kKindShift = 8;
constexpr int kBodyFlag = 1 << 12;
constexpr int kSeparatedFlag = 1 << 13;

inline int Encode(int layer, int kind, bool body, bool separated = false) {
    return layer | (kind << kKindShift) | (body ? kBodyFlag : 0) | (separated ? kSeparatedFlag : 0);
}
inline int LayerOf(const btCollisionObject &o) {
    return o.getUserIndex2() & kLayerBits;
}
inline int KindOf(const btCollisionObject &o) {
    return (o.getUserIndex2() >> kKindShift) & 0xf;
}
inline bool IsBody(const btCollisionObject &o) {
    return (o.getUserIndex2() & kBodyFlag) != 0;
}

} // namespace platform::bullet
