/*
 * One template serves every kind of GL name: the kind picks the delete call at compile time and
 * makes a buffer and a texture different types, though both are plain GLuints. A name has one
 * owner at a time, passes on by move, and is deleted when its owner is destroyed or assigned over.
 */
#pragma once
// Move-only owners of GL object names. Each keeps the function table it was made with, so deleting needs no
// global state; the context must still be alive when they go, which the renderer's member order ensures.

#include "platform/gl/GlFunctions.h"

#include <utility>

namespace platform {

enum class GlObjectKind { Buffer, VertexArray, Texture, Renderbuffer, Framebuffer, Program, Shader };

template <GlObjectKind Kind> class GlObject {
public:
    GlObject() = default;
    // Takes over the name, so no other owner may hold it, or it would be deleted twice.
    GlObject(const GlFunctions &gl, GLuint name) : _gl(&gl), _name(name) {}
    ~GlObject() { Release(); }
    GlObject(const GlObject &) = delete;
    GlObject &operator=(const GlObject &) = delete;
    // The source is left with name 0, so its destructor deletes nothing.
    GlObject(GlObject &&other) noexcept
        : _gl(std::exchange(other._gl, nullptr)), _name(std::exchange(other._name, 0u)) {}
    GlObject &operator=(GlObject &&other) noexcept {
        // Without this test a self-move would delete the name it is meant to keep.
        if (this != &other) {
            Release();
            _gl = std::exchange(other._gl, nullptr);
            _name = std::exchange(other._name, 0u);
        }
        return *this;
    }

    GLuint Name() const { return _name; }
    explicit operator bool() const { return _name != 0; }

private:
    // Makes a GL call, so the owning context must be current on this thread.
    void Release();

    const GlFunctions *_gl = nullptr;
    GLuint _name = 0;
};

using GlBuffer = GlObject<GlObjectKind::Buffer>;
using GlVertexArray = GlObject<GlObjectKind::VertexArray>;
using GlTexture = GlObject<GlObjectKind::Texture>;
using GlRenderbuffer = GlObject<GlObjectKind::Renderbuffer>;
using GlFramebuffer = GlObject<GlObjectKind::Framebuffer>;
using GlProgram = GlObject<GlObjectKind::Program>;
using GlShader = GlObject<GlObjectKind::Shader>;

GlBuffer MakeGlBuffer(const GlFunctions &gl);
GlVertexArray MakeGlVertexArray(const GlFunctions &gl);
GlTexture MakeGlTexture(const GlFunctions &gl);
GlRenderbuffer MakeGlRenderbuffer(const GlFunctions &gl);
GlFramebuffer MakeGlFramebuffer(const GlFunctions &gl);

template <GlObjectKind Kind> void GlObject<Kind>::Release() {
    if (_name == 0 || _gl == nullptr)
        return;
    // The last branch takes whatever is left, today Shader; a new kind needs its own branch or it
    // would be deleted as a shader.
    if constexpr (Kind == GlObjectKind::Buffer)
        _gl->DeleteBuffers(1, &_name);
    else if constexpr (Kind == GlObjectKind::VertexArray)
        _gl->DeleteVertexArrays(1, &_name);
    else if constexpr (Kind == GlObjectKind::Texture)
        _gl->DeleteTextures(1, &_name);
    else if constexpr (Kind == GlObjectKind::Renderbuffer)
        _gl->DeleteRenderbuffers(1, &_name);
    else if constexpr (Kind == GlObjectKind::Framebuffer)
        _gl->DeleteFramebuffers(1, &_name);
    else if constexpr (Kind == GlObjectKind::Program)
        _gl->DeleteProgram(_name);
    else
        _gl->DeleteShader(_name);
    // Zero marks the owner empty, so a second Release does nothing.
    _name = 0;
}

} // namespace platform
