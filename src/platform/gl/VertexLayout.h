#pragma once
// How a vertex or instance struct maps onto shader attributes. A vertex array enables the attributes once;
// their pointers are set per draw, because per-frame data moves between buffers and offsets every frame.

#include "platform/gl/GlFunctions.h"

#include <cstddef>
#include <span>

namespace platform {

struct AttributeFormat {
    GLuint location;
    GLint components;
    GLenum type;
    bool normalised;
    std::size_t offset;
};

struct VertexLayout {
    std::span<const AttributeFormat> attributes;
    std::size_t stride;
    bool perInstance;

    // With the vertex array bound.
    void Enable(const GlFunctions &gl) const {
        for (const AttributeFormat &attribute : attributes) {
            gl.EnableVertexAttribArray(attribute.location);
            gl.VertexAttribDivisor(attribute.location, perInstance ? 1 : 0);
        }
    }

    // With the vertex array bound and the source buffer bound to GL_ARRAY_BUFFER; `first` counts elements.
    void Point(const GlFunctions &gl, std::size_t first = 0) const {
        for (const AttributeFormat &attribute : attributes)
            gl.VertexAttribPointer(attribute.location, attribute.components, attribute.type,
                                   attribute.normalised ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(stride),
                                   reinterpret_cast<const void *>(first * stride + attribute.offset));
    }
};

} // namespace platform
