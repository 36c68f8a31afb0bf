#pragma once
// The renderer's shader programs. Each is one GLSL body in the GLES 3.0 subset; only its first line differs
// between OpenGL 3.3 core and OpenGL ES 3.0.

#include "platform/core/Result.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlObjects.h"

#include <string_view>

namespace platform {

// Vertex attribute locations, shared by the shaders and the vertex layouts that feed them.
enum AttributeLocation : GLuint {
    kPositionAttribute = 0,
    kNormalAttribute = 1,
    kUvAttribute = 2,
    kModelAttribute = 3, // three rows: 3 to 5
    kColourAttribute = 7,
    kEmissiveAttribute = 8,
    kExtraAttribute = 9,
    kSecondColourAttribute = 10,
    kParamsAttribute = 11,
    kVertexColourAttribute = 12,
};

struct ShaderSource {
    std::string_view name;
    std::string_view vertex;
    std::string_view fragment;
    bool fogged = false; // the fragment shader uses FogAmount()
};

extern const ShaderSource kLitShader;
extern const ShaderSource kShadowShader;
extern const ShaderSource kParticleShader;
extern const ShaderSource kOverlayShader;
extern const ShaderSource kUiSolidShader;
extern const ShaderSource kUiShapeShader;
extern const ShaderSource kUiIconShader;
extern const ShaderSource kUiTextShader;
extern const ShaderSource kSkyShader;
extern const ShaderSource kImpostorShader;
extern const ShaderSource kImpostorBakeShader;

[[nodiscard]] Result<GlProgram> BuildProgram(const GlFunctions &gl, GlFlavour flavour, const ShaderSource &source);

} // namespace platform
