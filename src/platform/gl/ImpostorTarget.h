#pragma once
// The textures the impostor atlas is baked into, and the framebuffer that draws into them: one holds each cell's
// colours (alpha 0 where the body is not), the other the body's normals as the baking camera saw them, with the
// vertex's colour flag (MeshVertex) in alpha. Fails, with the driver's reason, where the GL layer cannot make them;
// the renderer then draws every body as its mesh.

#include "platform/core/Result.h"
#include "platform/gl/GlObjects.h"

#include <glm/vec2.hpp>

namespace platform {

class ImpostorTarget {
public:
    [[nodiscard]] static Result<ImpostorTarget> Create(const GlFunctions &gl, glm::ivec2 size);

    // Binds the framebuffer with both textures as its colour outputs.
    void Bind(const GlFunctions &gl) const;
    GLuint Colours() const { return _colours.Name(); }
    GLuint Normals() const { return _normals.Name(); }
    glm::ivec2 Size() const { return _size; }

private:
    GlTexture _colours;
    GlTexture _normals;
    GlRenderbuffer _depth;
    GlFramebuffer _framebuffer;
    glm::ivec2 _size{0};
};

} // namespace platform
