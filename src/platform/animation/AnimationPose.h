#pragma once
// A local pose, or an offset from one: what a clip adds to a part's rest pose.

#include "platform/core/Types.h"

namespace platform {

struct AnimationPose {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 scale{1.0f};
};

// The pose a part takes from its rest and a clip's offset, the rotation normalised as Transform::SetLocalRotation
// normalises it.
inline AnimationPose Composed(const AnimationPose &rest, const AnimationPose &offset) {
    return {rest.position + offset.position, glm::normalize(rest.rotation * offset.rotation),
            rest.scale * offset.scale};
}

} // namespace platform
