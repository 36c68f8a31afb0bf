/*
 * Ties a body part to the nearest body at or above it: activating or deactivating the part bumps
 * that body's parts stamp, so a baked kind noted under the old stamp no longer counts.
 */
#include "platform/graphics/BodyPart.h"

#include "platform/core/SceneObject.h"
#include "platform/graphics/BodyRenderer.h"

namespace platform {

GAME_REGISTER(BodyPart) {
    c.Field("mesh", &BodyPart::mesh);
    c.Field("tint", &BodyPart::tint);
    c.Check(&BodyPart::CheckContent);
}

MeshShape BodyPart::Shape() const {
    return MeshShapeNamed(mesh);
}

Result<void> BodyPart::CheckContent() const {
    return CheckMeshName(mesh);
}

BodyRenderer *BodyPart::Body() const {
    // Starts at the part's own object, so a body there wins over one on a parent.
    for (SceneObject *o = &Object(); o; o = o->Parent())
        if (auto *body = o->Get<BodyRenderer>())
            return body;
    return nullptr;
}

// Whether a part is drawn is part of its body's kind.
void BodyPart::OnActivated() {
    if (BodyRenderer *body = Body())
        body->PartsChanged();
}

void BodyPart::OnDeactivated() {
    if (BodyRenderer *body = Body())
        body->PartsChanged();
}

} // namespace platform
