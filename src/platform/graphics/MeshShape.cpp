/*
 * Translates the mesh names used in content into shapes through one table, which also decides what
 * the load check accepts.
 */
#include "platform/graphics/MeshShape.h"

namespace platform {

MeshShape MeshShapeNamed(std::string_view name) {
    struct Named {
        const char *name;
        MeshShape shape;
    };
    static const Named kShapes[] = {{"box", MeshShape::Box},         {"sphere", MeshShape::Sphere},
                                    {"capsule", MeshShape::Capsule}, {"cylinder", MeshShape::Cylinder},
                                    {"cone", MeshShape::Cone},       {"plane", MeshShape::Plane},
                                    {"quad", MeshShape::Quad},       {"torus", MeshShape::Torus}};
    // Matches the whole name, case included, so "box" gives Box while "Box" falls through to None.
    for (const auto &s : kShapes)
        if (name == s.name)
            return s.shape;
    return MeshShape::None;
}

Result<void> CheckMeshName(const std::string &mesh) {
    // The names in the message are typed by hand, so a new shape has to be added here as well as
    // in kShapes.
    if (MeshShapeNamed(mesh) == MeshShape::None)
        return Error{"mesh: unknown mesh \"" + mesh +
                     "\" (box, sphere, capsule, cylinder, cone, plane, quad or torus)"};
    return Success();
}

} // namespace platform
