/*
 * Resolves and checks a renderer's mesh name, and on activation or deactivation tells the body it
 * sits on or under, if there is one, that its parts changed.
 */
#include "platform/graphics/MeshRenderer.h"

#include "platform/core/SceneObject.h"
#include "platform/graphics/BodyRenderer.h"

namespace platform {

GAME_REGISTER(MeshRenderer) {
    c.Field("mesh", &MeshRenderer::mesh);
    c.Field("material", &MeshRenderer::material);
    c.Field("tint", &MeshRenderer::tint);
    c.Field("castShadow", &MeshRenderer::castShadow);
    c.Check(&MeshRenderer::CheckContent);
}

MeshShape MeshRenderer::Shape() const {
    return MeshShapeNamed(mesh);
}

Result<void> MeshRenderer::CheckContent() const {
    return CheckMeshName(mesh);
}

void MeshRenderer::OnActivated() {
    TellBody();
}

void MeshRenderer::OnDeactivated() {
    TellBody();
}

// A mesh on or below a body (eyes, horns) is part of that body's kind.
void MeshRenderer::TellBody() const {
    for (SceneObject *o = &Object(); o; o = o->Parent())
        if (auto *body = o->Get<BodyRenderer>()) {
            // Only the nearest body is told; with one body nested under another, the outer stamp
            // stays as it was.
            body->PartsChanged();
            return;
        }
}

} // namespace platform
