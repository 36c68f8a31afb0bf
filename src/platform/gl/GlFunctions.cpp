/*
 * Fills the table by expanding the header's list into a lookup and a null check per entry, so a
 * caller gets either a full table or an Error, never a partly filled one.
 */
#include "platform/gl/GlFunctions.h"

#include <string>

namespace platform {

Result<GlFunctions> GlFunctions::Load(const GlContext &context) {
    GlFunctions gl;
// #name makes the entry a string that joins the literal before it: Clear is looked up as
// "glClear".
#define GAME_GL_LOAD(type, name)                                                                                       \
    gl.name = reinterpret_cast<type>(context.ProcAddress("gl" #name));                                                 \
    if (gl.name == nullptr)                                                                                            \
        return Error{"the GL context has no gl" #name "; it needs OpenGL 3.3 or OpenGL ES 3.0"};
    GAME_GL_FUNCTIONS(GAME_GL_LOAD)
#undef GAME_GL_LOAD
    return gl;
}

} // namespace platform
