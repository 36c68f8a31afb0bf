/*
 * One macro list produces both the table's typed pointers and the code that fills them, so a
 * pointer declared through the list cannot be forgotten when loading. Load asks the given
 * GlContext for each entry by name and returns the finished table by value. Callers then write
 * gl.Clear(mask) much as they would call glClear, and the GL object owners keep the table's
 * address so they can delete their names later. The table does not remember a context: a GL call
 * acts on whichever one is current on the calling thread, so MakeCurrent has to come before the
 * first call.
 */
#pragma once
// The GL entry points the renderer uses, loaded from the current context. Every one of them exists in both
// OpenGL 3.3 core and OpenGL ES 3.0, so keeping to this list keeps the renderer inside the phone subset.

#include "platform/core/Result.h"
#include "platform/gl/GlContext.h"

#include <GL/glcorearb.h>

namespace platform {

// Expands X(type, name) once per row, with nothing between rows, so the macro passed in must bring
// its own semicolons. Names leave out the gl prefix, which the loader puts back. The type must
// belong to the name: the loader casts with reinterpret_cast, so a mismatched pair compiles and
// then calls the driver with the wrong signature. A new function needs just one row here, but
// every row is required, so one that a context lacks makes Load fail as a whole. Each row but the
// last ends in a backslash, and a // comment between rows would swallow the rest of the list.
#define GAME_GL_FUNCTIONS(X)                                                                                           \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                                           \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                             \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                                 \
    X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                                                                       \
    X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                                                                     \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                                               \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                                       \
    X(PFNGLBLENDFUNCPROC, BlendFunc)                                                                                   \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                                                   \
    X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                                                                       \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                                 \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                                                           \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)                                                         \
    X(PFNGLCLEARPROC, Clear)                                                                                           \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                                                 \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                           \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                           \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                             \
    X(PFNGLCULLFACEPROC, CullFace)                                                                                     \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                                           \
    X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                                                                 \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                                           \
    X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                                                               \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                                             \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                                         \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                                                 \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                                                   \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                                                   \
    X(PFNGLDISABLEPROC, Disable)                                                                                       \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                                                 \
    X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced)                                                               \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                                                             \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)                                                           \
    X(PFNGLENABLEPROC, Enable)                                                                                         \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                                       \
    X(PFNGLFINISHPROC, Finish)                                                                                         \
    X(PFNGLFLUSHPROC, Flush)                                                                                           \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)                                                       \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                                                             \
    X(PFNGLFRONTFACEPROC, FrontFace)                                                                                   \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                                 \
    X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                                                       \
    X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                                                                     \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                                               \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                                       \
    X(PFNGLGETERRORPROC, GetError)                                                                                     \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                                   \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                             \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                                     \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                               \
    X(PFNGLGETSTRINGPROC, GetString)                                                                                   \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                                 \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                               \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                                               \
    X(PFNGLPOLYGONOFFSETPROC, PolygonOffset)                                                                           \
    X(PFNGLREADBUFFERPROC, ReadBuffer)                                                                                 \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                                                 \
    X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                                                               \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                             \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                                                 \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                                           \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                                                                   \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                                   \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                                                                   \
    X(PFNGLUNIFORM3FVPROC, Uniform3fv)                                                                                 \
    X(PFNGLUNIFORM4FVPROC, Uniform4fv)                                                                                 \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                                                     \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                                 \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                                                               \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                                               \
    X(PFNGLVIEWPORTPROC, Viewport)

// A plain set of pointers that owns nothing: copying it copies addresses, and destroying it
// unloads nothing. A default-made table is all null and must not be called through; one returned
// by Load has every pointer set. GlObject stores the address of the table it was given, so put the
// loaded table in its final place before making any GL object from it, and keep it there until the
// last of them has gone. Use it with the context it was loaded from, since some platforms give
// different addresses for different contexts.
struct GlFunctions {
// Turns a row into one member: X(PFNGLCLEARPROC, Clear) becomes `PFNGLCLEARPROC Clear = nullptr;`.
// The PFN types are already pointers, so no asterisk is needed. Leaving gl off the member names
// keeps them clear of the gl names a GL header may declare or define as macros. The null start
// value gives an unloaded table a known state instead of stray addresses.
#define GAME_GL_DECLARE(type, name) type name = nullptr;
    // Members come out in list order, and Load walks the same list, so the first missing entry it
    // reports is the first in that order. A pointer declared by hand beside this line would stay
    // null after Load, because only rows of the list are looked up. A row entered twice would
    // declare the same member twice and stop the build here. The helper macro is dropped straight
    // afterwards, while the list itself stays defined because GlFunctions.cpp expands it again.
    // Calling a member only reads it, so a const table is enough for drawing and deleting.
    GAME_GL_FUNCTIONS(GAME_GL_DECLARE)
#undef GAME_GL_DECLARE

    // Fails naming the first entry point the context does not give.
    [[nodiscard]] static Result<GlFunctions> Load(const GlContext &context);
};

} // namespace platform
