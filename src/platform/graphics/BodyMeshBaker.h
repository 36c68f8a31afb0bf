#pragma once
// A character's whole body as one mesh, so a far or small-looking crowd member is one instance instead of one per
// part. The parts' shapes are laid out in their pose relative to the body; body parts keep their tint and take the
// body's material from the instance (a damage flash still recolours them), the body's other meshes (eyes, horns)
// keep their own material's colour.

#include "platform/content/ContentLibrary.h"
#include "platform/gl/MeshShapes.h"

#include <cstdint>

namespace platform {

class BodyRenderer;
class SceneObject;

class BodyMeshBaker {
public:
    explicit BodyMeshBaker(const ContentLibrary &content) : _content(content) {}

    // Equal for bodies made of the same parts (shapes, tints, materials, nesting): one baked mesh serves them all.
    // 0 for a body without parts to draw.
    static std::uint64_t KindOf(const BodyRenderer &body);
    // Round shapes with `segments` around (even, at least 4; details under 40% of the largest part with 4), in the
    // parts' pose relative to the body now.
    // `fewestDetails`: the crowd's form, for a body drawn many times over at a few dozen pixels: the details keep
    // their place, size and colour but are the plainest solids that read as their shape (spheres of eight
    // triangles, cones and cylinders of three sides), while the big parts keep `segments` for the silhouette.
    MeshData Bake(const BodyRenderer &body, int segments, bool fewestDetails = false) const;
    // The tiny form, for a body a handful of pixels across: every part, big ones too, as its plainest closed solid
    // (spheres of twelve triangles, details eight, cones, cylinders and capsules of three sides, boxes of twelve) in
    // the same place, size and colour, so the crowd still reads as its kinds and colours at a fraction of the
    // triangles.
    MeshData BakePlainest(const BodyRenderer &body) const;

private:
    template <typename MeshOf> MeshData BakeWith(const BodyRenderer &body, MeshOf &&meshOf) const;

    const ContentLibrary &_content;
};

} // namespace platform
