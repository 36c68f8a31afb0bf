#pragma once
// The standard meshes made in code, by the names content uses. MeshRenderer and BodyPart name them the same way.

#include "platform/core/Result.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum class MeshShape : std::uint8_t { None, Box, Sphere, Capsule, Cylinder, Cone, Plane, Quad, Torus };
MeshShape MeshShapeNamed(std::string_view name);
// The load check of a `mesh` field: the message lists the names content may use.
Result<void> CheckMeshName(const std::string &mesh);

} // namespace platform
