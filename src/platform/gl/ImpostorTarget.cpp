/*
 * Creates the atlas's colour texture and depth buffer, joins them in a framebuffer and asks the
 * driver whether it can draw into the result. Errors are drained before the first call, so those
 * read later belong to this target. The objects gather in a local target that is returned if every
 * check passes.
 */
#include "platform/gl/ImpostorTarget.h"

#include <string>

namespace platform {
namespace {

// Nearest texels: a cell is drawn at about its own size, and linear filtering would blend the empty border's alpha,
// and two colour flags into a third.
Result<GlTexture> MakeCellTexture(const GlFunctions &gl, glm::ivec2 size) {
    GlTexture texture = MakeGlTexture(gl);
    gl.BindTexture(GL_TEXTURE_2D, texture.Name());
    // Null data reserves the storage without filling it, so the texels are undefined until the
    // caller clears them.
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl.BindTexture(GL_TEXTURE_2D, 0);
    // GL reports a refused size through its error flag, not through TexImage2D itself, so it has
    // to be asked.
    if (gl.GetError() != GL_NO_ERROR)
        return Error{"the GL driver refused a " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                     " impostor texture"};
    return texture;
}

} // namespace

Result<ImpostorTarget> ImpostorTarget::Create(const GlFunctions &gl, glm::ivec2 size) {
    // An earlier call's error is not this target's.
    while (gl.GetError() != GL_NO_ERROR)
        continue;
    if (size.x <= 0 || size.y <= 0)
        return Error{"an impostor atlas needs a size, not " + std::to_string(size.x) + "x" + std::to_string(size.y)};
    ImpostorTarget target;
    target._size = size;
    auto colours = MakeCellTexture(gl, size);
    if (!colours)
        return colours.Fault();
    target._colours = std::move(colours.Value());
    // Depth is needed while baking but not sampled afterwards, so a renderbuffer is enough.
    target._depth = MakeGlRenderbuffer(gl);
    gl.BindRenderbuffer(GL_RENDERBUFFER, target._depth.Name());
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    target._framebuffer = MakeGlFramebuffer(gl);
    target.Bind(gl);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target._colours.Name(), 0);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target._depth.Name());
    // The status concerns the framebuffer bound now, so it is read before unbinding; unbinding
    // before the test leaves framebuffer 0 bound on failure too.
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE || gl.GetError() != GL_NO_ERROR)
        return Error{"the GL driver cannot draw into a " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                     " impostor atlas (framebuffer status " + std::to_string(status) + ")"};
    return target;
}

void ImpostorTarget::Bind(const GlFunctions &gl) const {
    gl.BindFramebuffer(GL_FRAMEBUFFER, _framebuffer.Name());
}

} // namespace platform
