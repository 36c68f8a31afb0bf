/*
 * Each maker asks GL for one name and hands it straight to an owner, which keeps the address of
 * `gl`, so that table must outlive the result.
 */
#include "platform/gl/GlObjects.h"

namespace platform {

GlBuffer MakeGlBuffer(const GlFunctions &gl) {
    GLuint name = 0;
    gl.GenBuffers(1, &name);
    return GlBuffer(gl, name);
}

GlVertexArray MakeGlVertexArray(const GlFunctions &gl) {
    GLuint name = 0;
    gl.GenVertexArrays(1, &name);
    return GlVertexArray(gl, name);
}

// The name becomes a real texture, with its target fixed, only when first bound.
GlTexture MakeGlTexture(const GlFunctions &gl) {
    GLuint name = 0;
    gl.GenTextures(1, &name);
    return GlTexture(gl, name);
}

GlRenderbuffer MakeGlRenderbuffer(const GlFunctions &gl) {
    GLuint name = 0;
    gl.GenRenderbuffers(1, &name);
    return GlRenderbuffer(gl, name);
}

GlFramebuffer MakeGlFramebuffer(const GlFunctions &gl) {
    GLuint name = 0;
    gl.GenFramebuffers(1, &name);
    return GlFramebuffer(gl, name);
}

} // namespace platform
