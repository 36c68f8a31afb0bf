#pragma once
// Impostors: each mesh handed to Add is drawn from every view of ImpostorAtlas into one atlas texture (through
// ImpostorTarget), lit as the camera sees the light; a frame's ImpostorItems then draw as one instanced draw of
// camera-facing quads showing those pictures in the item's colour, fogged as the mesh would be. The pictures are drawn
// again when the light, or the way the camera sees it, changes. Made with the renderer; the atlas's texture is made at
// the first Add, and where the GL layer cannot make it, or the atlas is full, Add fails and the mesh stays a mesh.

#include "platform/core/Result.h"
#include "platform/gl/FrameDescription.h"
#include "platform/gl/Frustum.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/ImpostorAtlas.h"
#include "platform/gl/ImpostorBatcher.h"
#include "platform/gl/ImpostorTarget.h"
#include "platform/gl/MeshRegistry.h"
#include "platform/gl/StreamBuffer.h"
#include "platform/gl/WorldUniforms.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A cell of 96 pixels holds a body up to about 48 pixels in radius at one texel a pixel; sixteen kinds fill a
// 1536 x 1536 atlas.
inline constexpr int kImpostorCellPixels = 96;
inline constexpr int kImpostorKinds = 16;

class ImpostorPass {
public:
    // `cornerBuffer` holds the four corners of the unit quad (-1..1) as a triangle fan.
    [[nodiscard]] static Result<ImpostorPass> Create(const GlFunctions &gl, GlFlavour flavour, GLuint cornerBuffer,
                                                     int cellPixels = kImpostorCellPixels, int kinds = kImpostorKinds);

    // Bakes `mesh` (its finest level) into the atlas; succeeds at once for a mesh already baked. Leaves the GL
    // state a frame sets for itself (framebuffer, viewport, program, depth and cull) changed.
    [[nodiscard]] Result<void> Add(MeshId mesh, const MeshRegistry &meshes);
    bool Has(MeshId mesh) const;

    // The light as the frame's camera sees it: the way towards the light along the camera's right, up and back.
    struct ViewLight {
        glm::vec3 towardLight{0.0f, 0.0f, 1.0f};
        glm::vec3 lightColour{0.75f};
        glm::vec3 ambientColour{0.4f};
    };
    static ViewLight LightSeenBy(glm::vec3 right, glm::vec3 up, glm::vec3 forward, const Lighting &lighting);

    // Draws the pictures again first where `light` is not the one they were drawn in (leaving the GL state as Add).
    void Prepare(std::span<const ImpostorItem> items, const MeshRegistry &meshes, const Frustum &frustum,
                 glm::vec3 cameraPosition, const ViewLight &light);
    // With the frame's framebuffer bound and depth test on; returns how many quads it drew.
    int Draw(const glm::mat4 &viewProjection, glm::vec3 cameraPosition, const Lighting &lighting);

private:
    ImpostorPass(const GlFunctions &gl, int cellPixels, int kinds) : _gl(&gl), _atlas(cellPixels, kinds) {}
    Result<void> MakeTarget();
    void Bake(int kind, const GpuMesh &mesh, const MeshBounds &bounds);
    void BakeAll(const MeshRegistry &meshes);
    void MeasureExtents(int kind);

    const GlFunctions *_gl;
    ImpostorAtlas _atlas;
    std::optional<ImpostorTarget> _target;
    std::string _targetFault;     // why the target could not be made, once it could not
    std::vector<int> _kindOfMesh; // by mesh id - 1; -1 for none
    std::vector<MeshId> _baked;   // by kind
    ViewLight _light;             // the pictures' light
    bool _stale = false;          // the light changed while no picture was drawn: draw them again when one is
    GlProgram _drawProgram;
    GlProgram _bakeProgram;
    GlVertexArray _quads;
    GlBuffer _bakeInstance; // one instance of identity, for the mesh's vertex array while baking
    StreamBuffer _stream;
    ImpostorBatcher _batcher;
    std::vector<std::uint8_t> _readBack; // a kind's row of cells, at load

    struct Uniforms {
        WorldUniforms world;
        GLint bakeViewProjection = -1;
        GLint bakeTowardLight = -1;
        GLint bakeLightColour = -1;
        GLint bakeAmbientColour = -1;
    } _uniforms;
};

} // namespace platform
