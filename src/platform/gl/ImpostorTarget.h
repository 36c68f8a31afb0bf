#pragma once
// The texture the impostor atlas is baked into, and the framebuffer that draws into it: each cell's lit colours, with
// alpha saying whose colour a texel is (ImpostorPass). Fails, with the driver's reason, where the GL layer cannot make
// them; the renderer then draws every body as its mesh.

#include "platform/core/Result.h"
#include "platform/gl/GlObjects.h"

#include <glm/vec2.hpp>

namespace platform {

class ImpostorTarget {
public:
    [[nodiscard]] static Result<ImpostorTarget> Create(const GlFunctions &gl, glm::ivec2 size);

    void Bind(const GlFunctions &gl) const;
    GLuint Colours() const { return _colours.Name(); }
    glm::ivec2 Size() const { return _size; }

private:
    GlTexture _colours;
    GlRenderbuffer _depth;
    GlFramebuffer _framebuffer;
    glm::ivec2 _size{0};
};

} // namespace platform
