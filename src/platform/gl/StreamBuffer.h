#pragma once
// Per-frame data goes into the oldest of three buffers, one the GPU finished with frames ago: writing it neither
// stalls (as rewriting a buffer still in use can) nor makes the driver allocate fresh storage (as orphaning does).

#include "platform/gl/GlObjects.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace platform {

struct StreamBuffer {
    static constexpr std::size_t kRing = 3;
    std::array<GlBuffer, kRing> buffers;
    std::array<GLsizeiptr, kRing> capacities{};
    std::size_t current = 0;

    void Make(const GlFunctions &gl) {
        for (GlBuffer &buffer : buffers)
            buffer = MakeGlBuffer(gl);
    }

    GLuint Current() const { return buffers[current].Name(); }

    // Leaves the filled buffer bound to GL_ARRAY_BUFFER, ready for attribute pointers.
    void Upload(const GlFunctions &gl, const void *data, std::size_t bytes) {
        current = (current + 1) % kRing;
        gl.BindBuffer(GL_ARRAY_BUFFER, buffers[current].Name());
        const auto size = static_cast<GLsizeiptr>(bytes);
        if (size > capacities[current]) {
            capacities[current] = std::max<GLsizeiptr>({size + size / 2, 16 * 1024});
            gl.BufferData(GL_ARRAY_BUFFER, capacities[current], nullptr, GL_DYNAMIC_DRAW);
        }
        if (size > 0)
            gl.BufferSubData(GL_ARRAY_BUFFER, 0, size, data);
    }
};

} // namespace platform
