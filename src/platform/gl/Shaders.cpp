/*
 * Holds the GLSL text for what the renderer draws and turns a vertex and fragment pair into a
 * linked program. BuildProgram passes each stage to Compile, which puts the version header, and
 * for fogged fragment stages the fog functions, in front of the body; the bodies therefore carry
 * no version line, and fogged ones use FogAmount and u_fogColour without declaring them. Attribute
 * locations are written into the vertex text, so vertex set-up code has to use the same numbers.
 * The UI fragment strings are joined at start-up and must stay above the ShaderSource objects
 * built from them, since initialisation within a file follows the order of definition.
 */
#include "platform/gl/Shaders.h"

#include <string>

namespace platform {

// Distance fog, shared by everything in the world; prepended to fragment shaders that ask for it.
constexpr std::string_view kFogGlsl = R"(
uniform vec3 u_cameraPosition;
uniform vec3 u_fogColour;
uniform vec2 u_fogRange; // start, 1 / (end - start); 0 for no fog
float FogAmount(vec3 world) {
    return clamp((distance(world, u_cameraPosition) - u_fogRange.x) * u_fogRange.y, 0.0, 1.0);
}
)";

// Lit per vertex: on a software rasteriser every value handed from the vertex to the fragment stage costs set-up
// time per triangle, and for flat-shaded, low-poly shapes in one directional light the picture is the same. Fog stays
// per pixel, so one large ground quad still fogs by true distance.
const ShaderSource kLitShader{"lit", R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 3) in vec4 a_modelRow0;
layout(location = 4) in vec4 a_modelRow1;
layout(location = 5) in vec4 a_modelRow2;
layout(location = 7) in vec4 a_colour;
layout(location = 8) in vec4 a_emissive;
layout(location = 12) in vec4 a_vertexColour;
uniform mat4 u_viewProjection;
uniform vec3 u_towardLight;
uniform vec3 u_lightColour;
uniform vec3 u_ambientColour;
out vec4 v_colour;
out vec3 v_world;
void main() {
    vec4 position = vec4(a_position, 1.0);
    vec4 world = vec4(dot(a_modelRow0, position), dot(a_modelRow1, position), dot(a_modelRow2, position), 1.0);
    // The cofactor matrix carries normals through any scale without an inverse per vertex.
    vec3 x = vec3(a_modelRow0.x, a_modelRow1.x, a_modelRow2.x);
    vec3 y = vec3(a_modelRow0.y, a_modelRow1.y, a_modelRow2.y);
    vec3 z = vec3(a_modelRow0.z, a_modelRow1.z, a_modelRow2.z);
    vec3 normal = normalize(mat3(cross(y, z), cross(z, x), cross(x, y)) * a_normal) * sign(dot(x, cross(y, z)));
    // A vertex either takes the item's colour (times its own) or keeps its own, lit or not (see MeshVertex).
    bool takesItem = a_vertexColour.a > 0.75;
    vec3 base = a_vertexColour.rgb * (takesItem ? a_colour.rgb : vec3(1.0));
    vec3 emissive = takesItem ? a_emissive.rgb : vec3(0.0);
    bool unlit = takesItem ? a_emissive.w > 0.5 : a_vertexColour.a < 0.25;
    vec3 lit = base + emissive;
    if (!unlit) {
        float diffuse = max(dot(normal, u_towardLight), 0.0);
        lit = base * (u_ambientColour + diffuse * u_lightColour) + emissive;
    }
    v_colour = vec4(lit, a_colour.a);
    v_world = world.xyz;
    gl_Position = u_viewProjection * world;
}
)",
                              R"(
in vec4 v_colour;
in vec3 v_world;
layout(location = 0) out vec4 o_colour;
void main() {
    o_colour = vec4(mix(v_colour.rgb, u_fogColour, FogAmount(v_world)), v_colour.a);
}
)",
                              true};

// The quad lies flat in the xz plane, scaled by the radius in w, and is lifted 0.02 so that it
// does not fight in depth with ground at the same height. Alpha holds full strength out to 0.2 of
// the radius and reaches zero at 1, so the quad's corners vanish: at 0.6 the fade is 0.5, and an
// opacity of 0.4 gives alpha 0.2. Fog lowers alpha instead of mixing in the fog colour, because
// the ground underneath carries its own fog; in full fog the shadow is gone.
const ShaderSource kShadowShader{"blob shadow", R"(
layout(location = 0) in vec2 a_corner;
layout(location = 9) in vec4 a_positionRadius;
layout(location = 7) in float a_opacity;
uniform mat4 u_viewProjection;
out vec2 v_corner;
out float v_opacity;
out vec3 v_world;
void main() {
    vec3 world = a_positionRadius.xyz + vec3(a_corner.x, 0.0, a_corner.y) * a_positionRadius.w;
    world.y += 0.02;
    v_corner = a_corner;
    v_opacity = a_opacity;
    v_world = world;
    gl_Position = u_viewProjection * vec4(world, 1.0);
}
)",
                                 R"(
in vec2 v_corner;
in float v_opacity;
in vec3 v_world;
layout(location = 0) out vec4 o_colour;
void main() {
    float fade = 1.0 - smoothstep(0.2, 1.0, length(v_corner));
    o_colour = vec4(0.0, 0.0, 0.0, v_opacity * fade * (1.0 - FogAmount(v_world)));
}
)",
                                 true};

// Corners are spread along the camera's right and up vectors, so the quad faces the view whatever
// the camera's angle. The size in w is a full width, hence the factor 0.5 with corners at -1 and
// 1. The disc is solid to half its radius and gone at the rim; at 0.75 the fade is 0.5. Only alpha
// fades and the colour is not premultiplied, so the blend function has to multiply by source alpha
// for the edge to look soft. The fog flag is left out, so particles keep their colour at a
// distance.
const ShaderSource kParticleShader{"particle", R"(
layout(location = 0) in vec2 a_corner;
layout(location = 9) in vec4 a_positionSize;
layout(location = 7) in vec4 a_colour;
uniform mat4 u_viewProjection;
uniform vec3 u_cameraRight;
uniform vec3 u_cameraUp;
out vec2 v_corner;
out vec4 v_colour;
void main() {
    vec3 world = a_positionSize.xyz + (u_cameraRight * a_corner.x + u_cameraUp * a_corner.y) * (0.5 * a_positionSize.w);
    v_corner = a_corner;
    v_colour = a_colour;
    gl_Position = u_viewProjection * vec4(world, 1.0);
}
)",
                                   R"(
in vec2 v_corner;
in vec4 v_colour;
layout(location = 0) out vec4 o_colour;
void main() {
    float fade = 1.0 - smoothstep(0.5, 1.0, length(v_corner));
    o_colour = vec4(v_colour.rgb, v_colour.a * fade);
}
)"};

// Positions arrive in world space, with no model matrix. The fourth component weights the fog per
// vertex: 0 keeps the colour at any distance, 1 fogs like the meshes, and a weight of 0.5 where
// the fog amount is 0.5 mixes in a quarter of the fog colour. Alpha is not changed by fog.
const ShaderSource kOverlayShader{"overlay", R"(
layout(location = 0) in vec4 a_positionFog;
layout(location = 7) in vec4 a_colour;
uniform mat4 u_viewProjection;
out vec4 v_colour;
out vec3 v_world;
out float v_fogWeight;
void main() {
    v_colour = a_colour;
    v_world = a_positionFog.xyz;
    v_fogWeight = a_positionFog.w;
    gl_Position = u_viewProjection * vec4(a_positionFog.xyz, 1.0);
}
)",
                                  R"(
in vec4 v_colour;
in vec3 v_world;
in float v_fogWeight;
layout(location = 0) out vec4 o_colour;
void main() {
    o_colour = vec4(mix(v_colour.rgb, u_fogColour, FogAmount(v_world) * v_fogWeight), v_colour.a);
}
)",
                                  true};

// The screen UI's quads: one vertex shader for every shape, and a fragment shader for each kind of run
// (UiProgram), so that a software rasteriser, which works out every branch of a shader for every pixel, pays for
// rounded corners and fill arcs only where a quad has them.
constexpr const char *kUiVertexGlsl = R"(
layout(location = 0) in vec2 a_position;
layout(location = 2) in vec2 a_uv;
layout(location = 9) in vec4 a_localHalf;
layout(location = 11) in vec4 a_params;
layout(location = 7) in vec4 a_colour;
layout(location = 10) in vec4 a_effectColour;
uniform vec2 u_frameSize;
out vec2 v_uv;
out vec4 v_localHalf;
out vec4 v_params;
out vec4 v_colour;
out vec4 v_effectColour;
void main() {
    v_uv = a_uv;
    v_localHalf = a_localHalf;
    v_params = a_params;
    v_colour = a_colour;
    v_effectColour = a_effectColour;
    gl_Position = vec4(a_position / u_frameSize * 2.0 - 1.0, 0.0, 1.0);
}
)";

// Names and types here must match the outputs of kUiVertexGlsl, or the programs fail to link. A
// fragment shader may leave some of these inputs unused, which lets every UI kind share one block.
constexpr const char *kUiFragmentInputs = R"(
in vec2 v_uv;
in vec4 v_localHalf;
in vec4 v_params;
in vec4 v_colour;
in vec4 v_effectColour;
layout(location = 0) out vec4 o_colour;
)";

// Neither samples a texture nor works out coverage, so edges are as hard as the quad's own.
const std::string kUiSolidFragment = std::string(kUiFragmentInputs) + R"(
void main() { o_colour = v_colour; }
)";

// v_params holds the shape number, corner radius, ring width and filled fraction, in that order; a
// number without a branch, such as 0, fills the whole quad. Coverage ramps over one unit across an
// edge, so the local coordinates must be in pixels for a one-pixel soft edge. A ring (3) with
// radius 20 and width 4 has its middle at 18 and covers 16 to 20. In a pie (4), straight left is
// turn -0.25, wrapped to 0.75; the last step keeps a zero fraction empty even at turn 0. A bar (5)
// of half width 50 filled to 0.25 ends at -25.
const std::string kUiShapeFragment = std::string(kUiFragmentInputs) + R"(
// Signed distance to a box with rounded corners, negative inside.
float RoundedBox(vec2 p, vec2 halfSize, float radius) {
    radius = min(radius, min(halfSize.x, halfSize.y));
    vec2 q = abs(p) - halfSize + radius;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - radius;
}

float Coverage(float distance) { return clamp(0.5 - distance, 0.0, 1.0); }

void main() {
    int shape = int(v_params.x + 0.5);
    vec2 p = v_localHalf.xy;
    vec2 halfSize = v_localHalf.zw;
    float radius = min(halfSize.x, halfSize.y);
    float alpha = 1.0;
    if (shape == 1) {
        alpha = Coverage(RoundedBox(p, halfSize, v_params.y));
    } else if (shape == 2) {
        alpha = Coverage(length(p) - radius);
    } else if (shape == 3) {
        float middle = radius - 0.5 * v_params.z;
        alpha = Coverage(abs(length(p) - middle) - 0.5 * v_params.z);
    } else if (shape == 4) {
        // Clockwise from the top: atan(x, y) is 0 straight up and grows towards +x.
        float turn = atan(p.x, p.y) / 6.28318530718;
        turn = turn < 0.0 ? turn + 1.0 : turn;
        alpha = Coverage(length(p) - radius) * step(turn, v_params.w) * step(0.0001, v_params.w);
    } else if (shape == 5) {
        float edge = -halfSize.x + 2.0 * halfSize.x * v_params.w;
        alpha = Coverage(RoundedBox(p, halfSize, v_params.y)) * clamp(edge - p.x + 0.5, 0.0, 1.0);
    }
    o_colour = vec4(v_colour.rgb, v_colour.a * alpha);
}
)";

// The texel is multiplied by the quad's colour in all four channels, so white shows the icon as
// stored and a lower alpha fades it.
const std::string kUiIconFragment = "uniform sampler2D u_icons;\n" + std::string(kUiFragmentInputs) + R"(
void main() { o_colour = v_colour * texture(u_icons, v_uv); }
)";

// The red channel is a distance field with the glyph's edge at 0.5. v_params.z is the width of the
// soft ramp and must be above zero, as smoothstep is undefined for equal edges. v_params.y is
// where the outer edge lies; below 0.5 it leaves a band in the effect colour. With y 0.3 and z
// 0.1, a field of 0.4 gives inner 0 and outer 1, so pure effect colour, while 0.6 gives the text
// colour. The effect colour's alpha is mixed in too, so a transparent one hides the band.
const std::string kUiTextFragment = "uniform sampler2D u_font;\n" + std::string(kUiFragmentInputs) + R"(
void main() {
    float field = texture(u_font, v_uv).r;
    float soft = 0.5 * v_params.z;
    float inner = smoothstep(0.5 - soft, 0.5 + soft, field);
    float outer = smoothstep(v_params.y - soft, v_params.y + soft, field);
    vec4 colour = mix(v_effectColour, v_colour, inner);
    o_colour = vec4(colour.rgb, colour.a * outer);
}
)";

// One vertex text gives these programs the same vertex layout, so a buffer of quads can be drawn
// by any of them. Uniform values belong to a program, however, so u_frameSize has to be set on
// each one.
const ShaderSource kUiSolidShader{"ui solid", kUiVertexGlsl, kUiSolidFragment};
const ShaderSource kUiShapeShader{"ui shape", kUiVertexGlsl, kUiShapeFragment};
const ShaderSource kUiIconShader{"ui icon", kUiVertexGlsl, kUiIconFragment};
const ShaderSource kUiTextShader{"ui text", kUiVertexGlsl, kUiTextFragment};

// Vertex numbers 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1, 3), so no vertex buffer is
// read. The mix factor is 2 at the top corner, which lies off screen, and comes out at exactly 1
// along the top edge of the view. Depth is 1, the far plane, so the depth test must accept equal
// values for the sky to show over a background cleared to 1.
const ShaderSource kSkyShader{"sky", R"(
uniform vec3 u_top;
uniform vec3 u_bottom;
out vec3 v_colour;
void main() {
    // One triangle that covers the screen, from the vertex number alone.
    vec2 corner = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    v_colour = mix(u_bottom, u_top, 0.5 * corner.y + 0.5);
    gl_Position = vec4(corner, 1.0, 1.0);
}
)",
                              R"(
in vec3 v_colour;
layout(location = 0) out vec4 o_colour;
void main() { o_colour = vec4(v_colour, 1.0); }
)"};

// A baked body's picture on a quad facing the camera. The picture was lit as the camera sees the light (ImpostorPass),
// so a pixel costs one texel: half its lit colour, times the item's where the vertex took it (alpha 1), plus the
// item's emissive there. The quad's axes are the baking camera's (glm::lookAtLH with y up).
const ShaderSource kImpostorShader{"impostor", R"(
layout(location = 0) in vec2 a_corner;
layout(location = 9) in vec4 a_centreRadius;
layout(location = 11) in vec4 a_cell;
layout(location = 3) in vec4 a_extent;
layout(location = 7) in vec4 a_colour;
layout(location = 8) in vec4 a_emissive;
uniform mat4 u_viewProjection;
uniform vec3 u_cameraPosition;
out vec2 v_uv;
out vec3 v_colour;
out vec3 v_emissive;
out vec3 v_world;
void main() {
    vec3 centre = a_centreRadius.xyz;
    vec3 toEye = normalize(u_cameraPosition - centre);
    vec3 side = cross(toEye, vec3(0.0, 1.0, 0.0));
    vec3 right = dot(side, side) > 1e-6 ? normalize(side) : vec3(1.0, 0.0, 0.0);
    vec3 up = cross(-toEye, right);
    // Only the part of the picture the body covers.
    vec2 local = mix(a_extent.xy, a_extent.zw, 0.5 * a_corner + 0.5);
    vec3 world = centre + (right * local.x + up * local.y) * a_centreRadius.w;
    v_uv = a_cell.xy + (0.5 * local + 0.5) * a_cell.zw;
    v_colour = a_colour.rgb;
    v_emissive = a_emissive.rgb;
    v_world = world;
    gl_Position = u_viewProjection * vec4(world, 1.0);
}
)",
                                   R"(
uniform sampler2D u_colours;
in vec2 v_uv;
in vec3 v_colour;
in vec3 v_emissive;
in vec3 v_world;
layout(location = 0) out vec4 o_colour;
void main() {
    vec4 baked = texture(u_colours, v_uv);
    if (baked.a < 0.25)
        discard;
    bool takesItem = baked.a > 0.75;
    vec3 lit = 2.0 * baked.rgb * (takesItem ? v_colour : vec3(1.0)) + (takesItem ? v_emissive : vec3(0.0));
    o_colour = vec4(mix(lit, u_fogColour, FogAmount(v_world)), 1.0);
}
)",
                                   true};

// Draws a mesh into an impostor cell, lit per vertex as the lit shader would with the light given in the mesh's own
// space: half the lit colour (so light brighter than white survives 8 bits), alpha 1 where the vertex takes the
// item's colour and 0.5 where it keeps its own; the cleared background stays at alpha 0.
const ShaderSource kImpostorBakeShader{"impostor bake", R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 12) in vec4 a_vertexColour;
uniform mat4 u_viewProjection;
uniform vec3 u_towardLight;
uniform vec3 u_lightColour;
uniform vec3 u_ambientColour;
out vec4 v_colour;
void main() {
    bool takesItem = a_vertexColour.a > 0.75;
    bool unlit = !takesItem && a_vertexColour.a < 0.25;
    float diffuse = max(dot(normalize(a_normal), u_towardLight), 0.0);
    vec3 lit = unlit ? a_vertexColour.rgb : a_vertexColour.rgb * (u_ambientColour + diffuse * u_lightColour);
    v_colour = vec4(0.5 * lit, takesItem ? 1.0 : 0.5);
    gl_Position = u_viewProjection * vec4(a_position, 1.0);
}
)",
                                       R"(
in vec4 v_colour;
layout(location = 0) out vec4 o_colour;
void main() { o_colour = v_colour; }
)"};

namespace {

// Joins header, prelude and body into one source, compiles it, and returns either the shader or an
// Error with the driver's log. The prelude may be empty. A GL context must be current, as in
// BuildProgram.
Result<GlShader> Compile(const GlFunctions &gl, GlFlavour flavour, GLenum stage, std::string_view prelude,
                         std::string_view body, std::string_view name) {
    // GLSL requires the version line ahead of any other code, so it cannot come after the prelude.
    // ES fragment shaders have no default precision for floats and would not compile without the
    // precision statement; in the vertex stage it does no harm.
    const std::string_view header = flavour == GlFlavour::Desktop
                                        ? std::string_view("#version 330 core\n")
                                        : std::string_view("#version 300 es\nprecision highp float;\n");
    // A string_view need not end in a zero byte, so the joined copy also supplies the terminator
    // that the upload below relies on.
    const std::string text = std::string(header) + std::string(prelude) + std::string(body);
    GlShader shader(gl, gl.CreateShader(stage));
    const char *source = text.c_str();
    // Null for the lengths makes GL read up to the terminator. GL copies the text during this
    // call, so the local string may go afterwards.
    gl.ShaderSource(shader.Name(), 1, &source, nullptr);
    gl.CompileShader(shader.Name());
    // Starts as a failure, so a query that writes nothing is not taken for success.
    GLint compiled = GL_FALSE;
    gl.GetShaderiv(shader.Name(), GL_COMPILE_STATUS, &compiled);
    if (compiled == GL_TRUE)
        return shader;
    // Zero-filled, so the message stays a valid string if the driver writes no log. A longer log
    // is cut at 2047 characters.
    char log[2048] = {};
    gl.GetShaderInfoLog(shader.Name(), sizeof log, nullptr, log);
    // Name and stage tell apart shaders that share text: a fault in the UI vertex text is reported
    // as "the ui solid vertex shader" or under another UI name, depending on which program is
    // built first.
    return Error{"the " + std::string(name) + (stage == GL_VERTEX_SHADER ? " vertex" : " fragment") +
                 " shader does not compile: " + log};
}

} // namespace

// Compiles the vertex stage, then the fragment stage, then links, and returns the first failure,
// so a fragment error stays unreported until the vertex stage compiles.
Result<GlProgram> BuildProgram(const GlFunctions &gl, GlFlavour flavour, const ShaderSource &source) {
    auto vertex = Compile(gl, flavour, GL_VERTEX_SHADER, {}, source.vertex, source.name);
    if (!vertex)
        return vertex.Fault();
    // Fog goes into the fragment stage alone. The impostor's vertex stage declares
    // u_cameraPosition itself; the linker merges it with the one in the fog text because name,
    // type and precision agree, so change both declarations together.
    auto fragment = Compile(gl, flavour, GL_FRAGMENT_SHADER, source.fogged ? kFogGlsl : std::string_view(),
                            source.fragment, source.name);
    if (!fragment)
        return fragment.Fault();
    GlProgram program(gl, gl.CreateProgram());
    gl.AttachShader(program.Name(), vertex->Name());
    gl.AttachShader(program.Name(), fragment->Name());
    // Linking is where mismatches between stages show up, such as v_colour being vec4 on one side
    // and vec3 on the other. No attribute locations are bound beforehand, since the vertex text
    // fixes them.
    gl.LinkProgram(program.Name());
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program.Name(), GL_LINK_STATUS, &linked);
    // The two shader wrappers go out of scope on return; a linked program keeps its own executable
    // and does not need them to draw.
    if (linked == GL_TRUE)
        return program;
    char log[2048] = {};
    gl.GetProgramInfoLog(program.Name(), sizeof log, nullptr, log);
    return Error{"the " + std::string(source.name) + " shader does not link: " + log};
}

} // namespace platform
