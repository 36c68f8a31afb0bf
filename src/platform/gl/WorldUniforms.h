#pragma once
// The uniforms every program drawing into the world shares (the camera and the fog, as Shaders.cpp's fog code reads
// them), and the way towards the light that the lit programs take.

#include "platform/gl/FrameDescription.h"
#include "platform/gl/GlFunctions.h"

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat4x4.hpp>

namespace platform {

struct WorldUniforms {
    GLint viewProjection = -1;
    GLint cameraPosition = -1;
    GLint fogColour = -1;
    GLint fogRange = -1;

    void Find(const GlFunctions &gl, GLuint program) {
        viewProjection = gl.GetUniformLocation(program, "u_viewProjection");
        cameraPosition = gl.GetUniformLocation(program, "u_cameraPosition");
        fogColour = gl.GetUniformLocation(program, "u_fogColour");
        fogRange = gl.GetUniformLocation(program, "u_fogRange");
    }

    // With the program in use.
    void Set(const GlFunctions &gl, const glm::mat4 &viewProjectionMatrix, glm::vec3 camera,
             const Lighting &lighting) const {
        gl.UniformMatrix4fv(viewProjection, 1, GL_FALSE, glm::value_ptr(viewProjectionMatrix));
        gl.Uniform3fv(cameraPosition, 1, glm::value_ptr(camera));
        gl.Uniform3fv(fogColour, 1, glm::value_ptr(lighting.fogColour));
        const float span = lighting.fogEnd - lighting.fogStart;
        gl.Uniform2f(fogRange, lighting.fogStart, span > 0.0f ? 1.0f / span : 0.0f);
    }
};

// The unit way towards the light; straight up when the scene gives it no direction.
inline glm::vec3 TowardLight(const Lighting &lighting) {
    const float length = glm::length(lighting.lightDirection);
    return length > 0.0f ? -lighting.lightDirection / length : glm::vec3(0.0f, 1.0f, 0.0f);
}

} // namespace platform
