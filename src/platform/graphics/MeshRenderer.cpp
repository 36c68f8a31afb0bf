#include "platform/graphics/MeshRenderer.h"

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

} // namespace platform
