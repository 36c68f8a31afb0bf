/*
 * Draws a frame description into an offscreen framebuffer and, where the context has a drawable,
 * copies the picture there. Create makes the context current and Start builds the programs,
 * meshes, textures, buffers and vertex arrays, in an order where later steps use earlier ones.
 * Render then works in two halves: Prepare turns the description into instance, sprite, overlay
 * and UI lists, and Submit uploads and draws them in a fixed order that the depth test and the
 * blending rely on. All GL objects live in State, and the public methods that call GL make its
 * context current first. ReadPixel and WritePng read the offscreen framebuffer, so they work
 * without a window.
 */
#include "platform/gl/Renderer.h"

#include "platform/core/Log.h"
#include "platform/gl/FontAtlas.h"
#include "platform/gl/GlFunctions.h"
#include "platform/gl/GlObjects.h"
#include "platform/gl/HeadlessGlContext.h"
#include "platform/gl/ImpostorPass.h"
#include "platform/gl/InstanceBatcher.h"
#include "platform/gl/MeshRegistry.h"
#include "platform/gl/OverlayBatcher.h"
#include "platform/gl/Shaders.h"
#include "platform/gl/SpriteBatcher.h"
#include "platform/gl/StreamBuffer.h"
#include "platform/gl/UiBatcher.h"
#include "platform/gl/VertexLayout.h"
#include "platform/gl/WorldUniforms.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <optional>
#include <stb/stb_image_write.h>
#include <string_view>
#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {
namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// What every world pass needs of the camera, worked out once per frame.
struct View {
    glm::mat4 viewProjection{1.0f};
    glm::vec3 position{0.0f};
    glm::vec3 right{1.0f, 0.0f, 0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    glm::vec3 forward{0.0f, 0.0f, 1.0f};
    float worldPerPixelAtUnitDepth = 0.0f;
};

// Derives the camera's matrices and axes. The target must differ from the position and `up` must
// not run along the line of sight, or the look-at matrix has no valid axes. The height is held to
// at least 1 because it is a divisor here and below.
View ViewOf(const ViewCamera &camera, glm::ivec2 size) {
    View view;
    const float aspect = static_cast<float>(size.x) / static_cast<float>(std::max(size.y, 1));
    // At 180 degrees the tangent of half the angle has no finite value, and at 0 the projection
    // would divide by zero.
    const float fov = glm::radians(std::clamp(camera.verticalFovDegrees, 1.0f, 179.0f));
    const glm::mat4 look = glm::lookAtLH(camera.position, camera.target, camera.up);
    // The near plane stays above zero and the far plane at least twice as far out, so the depth
    // range cannot be empty: near 0.1 with far 0.05 is drawn with far 0.2. The NO projection gives
    // GL's own clip depth of -1 to 1.
    const float nearPlane = std::max(camera.nearPlane, 1e-4f);
    const glm::mat4 projection =
        glm::perspectiveLH_NO(fov, aspect, nearPlane, std::max(camera.farPlane, nearPlane * 2));
    view.viewProjection = projection * look;
    view.position = camera.position;
    // The view matrix's rows are the camera's axes in world space.
    view.right = glm::vec3(look[0][0], look[1][0], look[2][0]);
    // glm indexes column first, so taking the same second index from three columns reads a row.
    view.up = glm::vec3(look[0][1], look[1][1], look[2][1]);
    view.forward = glm::vec3(look[0][2], look[1][2], look[2][2]);
    // The world height seen at depth 1, shared among the pixel rows: 60 degrees over 1080 rows
    // gives 2 * 0.577 / 1080, about 0.00107. Multiplied by a depth it gives the size of a pixel
    // there.
    view.worldPerPixelAtUnitDepth = 2.0f * std::tan(0.5f * fov) / static_cast<float>(std::max(size.y, 1));
    return view;
}

// In these tables an entry gives the shader slot, the number of components, their type, whether
// integers are scaled to 0..1, and the byte offset. The flag that ends a layout is true for the
// two fed per instance and false for those fed per vertex.
constexpr AttributeFormat kCornerAttributes[] = {{kPositionAttribute, 2, GL_FLOAT, false, 0}};
constexpr VertexLayout kCornerLayout{kCornerAttributes, sizeof(glm::vec2), false};

// Position and radius travel as one attribute of four floats. offsetof follows a field that moves,
// but a change of its type or size has to be repeated here by hand.
constexpr AttributeFormat kShadowAttributes[] = {
    {kExtraAttribute, 4, GL_FLOAT, false, offsetof(ShadowInstance, positionRadius)},
    {kColourAttribute, 1, GL_FLOAT, false, offsetof(ShadowInstance, opacity)}};
constexpr VertexLayout kShadowLayout{kShadowAttributes, sizeof(ShadowInstance), true};

constexpr AttributeFormat kParticleAttributes[] = {
    {kExtraAttribute, 4, GL_FLOAT, false, offsetof(ParticleInstance, positionSize)},
    {kColourAttribute, 4, GL_FLOAT, false, offsetof(ParticleInstance, colour)}};
constexpr VertexLayout kParticleLayout{kParticleAttributes, sizeof(ParticleInstance), true};

// Four floats are read from a position of three: the fourth is fogWeight, which follows it
// directly in OverlayVertex. A field put between the two would reach the shader as the fog weight.
// Colour bytes are scaled, so 255 arrives as 1.0.
constexpr AttributeFormat kOverlayAttributes[] = {
    {kPositionAttribute, 4, GL_FLOAT, false, offsetof(OverlayVertex, position)},
    {kColourAttribute, 4, GL_UNSIGNED_BYTE, true, offsetof(OverlayVertex, colour)}};
constexpr VertexLayout kOverlayLayout{kOverlayAttributes, sizeof(OverlayVertex), false};

// `local`, `params` and `uv` are sent as plain floats, while the two colours are bytes scaled to
// 0..1. The offsets and the stride come from UiVertex itself.
constexpr AttributeFormat kUiAttributes[] = {
    {kPositionAttribute, 2, GL_FLOAT, false, offsetof(UiVertex, position)},
    {kUvAttribute, 2, GL_FLOAT, false, offsetof(UiVertex, uv)},
    {kExtraAttribute, 4, GL_FLOAT, false, offsetof(UiVertex, local)},
    {kParamsAttribute, 4, GL_FLOAT, false, offsetof(UiVertex, params)},
    {kColourAttribute, 4, GL_UNSIGNED_BYTE, true, offsetof(UiVertex, colour)},
    {kSecondColourAttribute, 4, GL_UNSIGNED_BYTE, true, offsetof(UiVertex, effectColour)}};
constexpr VertexLayout kUiLayout{kUiAttributes, sizeof(UiVertex), false};

// llvmpipe frees its binning memory at the end of every frame and takes it back at the start of the next;
// glibc would return it to the kernel each time and fault it in again, a third of the frame on the main thread.
void KeepFreedHeapForTheSoftwareDriver() {
#if defined(__GLIBC__)
    // The allocator settings hold for the whole process, so one call is enough however many
    // renderers are started.
    static bool done = false;
    if (done)
        return;
    done = true;
    constexpr int kKeptBytes = 256 * 1024 * 1024;
    // Up to 256 MiB of free memory at the top of the heap stays with the process before any is
    // trimmed. The price is a process that looks larger than what it uses.
    mallopt(M_TRIM_THRESHOLD, kKeptBytes);
    // The heap grows by 16 MiB more than asked, so a run of allocations needs fewer calls into the
    // kernel.
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
#endif
}

// Makes a texture without mipmaps from tightly packed pixels, one byte each for a single channel
// and four otherwise. It stays bound to the active texture unit.
Result<GlTexture> MakeTexture(const GlFunctions &gl, int width, int height, bool singleChannel,
                              const std::uint8_t *pixels) {
    GlTexture texture = MakeGlTexture(gl);
    gl.BindTexture(GL_TEXTURE_2D, texture.Name());
    // GL expects rows to start on multiples of 4 bytes by default. A one-channel row 5 pixels wide
    // takes 5 bytes, but would be read as 8, and the picture would slant.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, singleChannel ? GL_R8 : GL_RGBA8, width, height, 0,
                  singleChannel ? GL_RED : GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    // GL's default minifying filter wants mipmaps; with level 0 alone the texture would count as
    // incomplete and not be sampled.
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // GL keeps an error until it is read, so one left by an earlier call is also picked up here.
    if (gl.GetError() != GL_NO_ERROR)
        return Error{"the GL driver refused a " + std::to_string(width) + "x" + std::to_string(height) + " texture"};
    return texture;
}

} // namespace

// Held by unique_ptr, so moving a Renderer leaves this object where it is. That matters because
// parts built in Start, such as the mesh registry, keep a pointer to `gl`.
struct Renderer::State {
    // Declared first, so destroyed last: every GL object below is deleted while the context still exists.
    std::shared_ptr<GlContext> context;
    GlFunctions gl;
    GlFlavour flavour = GlFlavour::Desktop;
    // The size wanted for the next frame. `attachedSize` is the size the buffers were last
    // allocated with; Render brings the two together, and reading pixels goes by the second.
    glm::ivec2 size{0, 0};
    glm::ivec2 attachedSize{0, 0};

    GlFramebuffer framebuffer;
    GlRenderbuffer colourBuffer;
    GlRenderbuffer depthBuffer;

    GlProgram litProgram;
    GlProgram shadowProgram;
    GlProgram particleProgram;
    GlProgram overlayProgram;
    std::array<GlProgram, kUiPrograms> uiPrograms; // by UiProgram
    GlProgram skyProgram;
    WorldUniforms litWorld;
    WorldUniforms shadowWorld;
    WorldUniforms overlayWorld;
    // GL ignores a write to uniform location -1, so a uniform the driver has removed as unused
    // needs no check when it is set.
    GLint litTowardLight = -1;
    GLint litLightColour = -1;
    GLint litAmbientColour = -1;
    GLint particleViewProjection = -1;
    GLint particleRight = -1;
    GLint particleUp = -1;
    // One -1 for each UI program. An entry left out of the list would start as 0, which can be a
    // real location.
    std::array<GLint, kUiPrograms> uiFrameSize{-1, -1, -1, -1};
    GLint skyTop = -1;
    GLint skyBottom = -1;

    // Behind a pointer because the registry needs loaded GL functions to be constructed, and there
    // are none until Start.
    std::unique_ptr<MeshRegistry> meshes;
    GlTexture iconTexture;
    GlTexture fontTexture;
    // Stays null when the atlas cannot be loaded; the UI batcher is handed the pointer as it is.
    const FontAtlas *font = nullptr;

    GlBuffer cornerBuffer; // the four corners of a unit quad, for shadows and particles
    GlBuffer quadIndices;  // 0 1 2  0 2 3, repeated, for every list of quads
    // Counted in quads, not indices. It grows and is not reduced.
    std::uint32_t quadIndexCapacity = 0;
    StreamBuffer instanceStream;
    StreamBuffer shadowStream;
    StreamBuffer particleStream;
    StreamBuffer overlayStream;
    StreamBuffer uiStream;
    GlVertexArray shadowArray;
    GlVertexArray particleArray;
    GlVertexArray overlayArray;
    GlVertexArray uiArray;
    GlVertexArray skyArray;

    InstanceBatcher instances;
    std::optional<ImpostorPass> impostors; // none where its programs do not build: bodies then stay meshes
    SpriteBatcher sprites;
    OverlayBatcher overlay;
    UiBatcher ui;
    FrameStats stats;
    bool reportedGlError = false;
    bool softwareDriver = false;
    // Runs on across batches and both mesh passes, until the flush in DrawMeshBatches sets it back
    // to 0.
    int trianglesSinceFlush = 0;
    static constexpr int kTrianglesPerHandOver = 16 * 1024;

    Result<void> Start();
    Result<void> BuildPrograms();
    void BuildVertexArrays();
    bool AttachFramebuffer();
    void EnsureQuadIndices(std::uint32_t quads);

    void Prepare(const FrameDescription &frame, const View &view);
    void Submit(const FrameDescription &frame, const View &view);
    void DrawSky(const Sky &sky);
    void DrawMeshBatches(const View &view, const Lighting &lighting, bool transparent);
    void DrawShadows(const View &view, const Lighting &lighting);
    void DrawOverlay(const View &view, const Lighting &lighting);
    void DrawParticles(const View &view);
    void DrawUi();
    void ReportGlError();
    void UseAlphaBlending() const;

    void CountDraw() { ++stats.drawCalls; }
};

Result<Renderer> Renderer::CreateHeadless(int width, int height, GlFlavour preferred) {
    auto context = HeadlessGlContext::Create(preferred);
    if (!context)
        return Error{"no headless GL context: " + context.Fault().message};
    return Create(context.Value(), {width, height});
}

// The context must be current before Start makes its first GL call. If Start fails, the half-built
// State is destroyed here while that context is still current, so what it had made is deleted
// properly.
Result<Renderer> Renderer::Create(std::shared_ptr<GlContext> context, glm::ivec2 size) {
    if (!context || !context->MakeCurrent())
        return Error{"the GL context cannot be made current on this thread"};
    auto state = std::make_unique<State>();
    state->context = std::move(context);
    state->flavour = state->context->Flavour();
    // A width or height of 0 would make the framebuffer incomplete, so the smallest frame is 1x1.
    state->size = glm::max(size, glm::ivec2(1));
    auto started = state->Start();
    if (!started)
        return started.Fault();
    return Renderer(std::move(state));
}

Renderer::Renderer(std::unique_ptr<State> state) : _state(std::move(state)) {}

Renderer::~Renderer() {
    // GL names are deleted in the context they belong to, whichever context the thread last used.
    if (_state)
        _state->context->MakeCurrent();
}

// The moved-from renderer has no State left. It may be destroyed or assigned to, but its other
// methods would follow a null pointer.
Renderer::Renderer(Renderer &&) noexcept = default;

Renderer &Renderer::operator=(Renderer &&other) noexcept {
    if (this != &other) {
        // Assigning to `_state` destroys the old State and deletes its GL names, so its context
        // has to be current before that line.
        if (_state)
            _state->context->MakeCurrent();
        _state = std::move(other._state);
    }
    return *this;
}

// Programs, textures and the framebuffer are needed, and a failure there ends the start. The font
// and the impostors are optional: their failure is logged and the renderer carries on with less.
Result<void> Renderer::State::Start() {
    auto loaded = GlFunctions::Load(*context);
    if (!loaded)
        return loaded.Fault();
    gl = loaded.Value();
    if (auto built = BuildPrograms(); !built)
        return built;
    meshes = std::make_unique<MeshRegistry>(gl);

    const IconAtlasImage &icons = SharedIconAtlas();
    auto iconTextureMade = MakeTexture(gl, icons.width, icons.height, false, icons.rgba.data());
    if (!iconTextureMade)
        return iconTextureMade.Fault();
    iconTexture = std::move(iconTextureMade.Value());
    // The atlas is shared and only pointed to; this renderer owns just the texture made from its
    // pixels.
    auto fontAtlas = FontAtlas::Shared();
    if (fontAtlas) {
        font = fontAtlas.Value();
        auto fontTextureMade = MakeTexture(gl, font->Width(), font->Height(), true, font->Pixels().data());
        if (!fontTextureMade)
            return fontTextureMade.Fault();
        fontTexture = std::move(fontTextureMade.Value());
    } else {
        Log::Error("render", fontAtlas.Fault().message + "; texts will not be drawn");
    }

    cornerBuffer = MakeGlBuffer(gl);
    // The corners go round the edge because DrawShadows and DrawParticles draw them as a triangle
    // fan. As two triangles taken in rows they would leave a gap.
    const glm::vec2 corners[4] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    gl.BindBuffer(GL_ARRAY_BUFFER, cornerBuffer.Name());
    gl.BufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    quadIndices = MakeGlBuffer(gl);
    for (StreamBuffer *stream : {&instanceStream, &shadowStream, &particleStream, &overlayStream, &uiStream})
        stream->Make(gl);
    // The vertex arrays record the corner buffer and the index buffer by name, so both must exist
    // by now. EnsureQuadIndices follows because it borrows the overlay's array.
    BuildVertexArrays();
    // Room for 1024 quads is 6144 indices, or 24576 bytes; Prepare enlarges it when a frame needs
    // more.
    EnsureQuadIndices(1024);
    if (auto pass = ImpostorPass::Create(gl, flavour, cornerBuffer.Name()))
        impostors.emplace(std::move(pass.Value()));
    else
        Log::Error("render", pass.Fault().message + "; far bodies will be drawn as meshes");

    framebuffer = MakeGlFramebuffer(gl);
    colourBuffer = MakeGlRenderbuffer(gl);
    depthBuffer = MakeGlRenderbuffer(gl);
    if (!AttachFramebuffer())
        return Error{"the GL driver cannot make a " + std::to_string(size.x) + "x" + std::to_string(size.y) +
                     " framebuffer with colour and depth"};
    // Catches an error from any of the setup calls above that do not check for themselves, such as
    // the buffer uploads.
    if (const GLenum error = gl.GetError(); error != GL_NO_ERROR)
        return Error{"GL error " + std::to_string(error) + " while setting up the renderer"};
    // GetString may return null, and a std::string made from null is undefined, hence the spare
    // texts.
    const auto *version = reinterpret_cast<const char *>(gl.GetString(GL_VERSION));
    const auto *device = reinterpret_cast<const char *>(gl.GetString(GL_RENDERER));
    Log::Info("render", std::string("renderer on ") + (version != nullptr ? version : "an unknown GL") + ", " +
                            (device != nullptr ? device : "an unknown device"));
    softwareDriver = device != nullptr && std::string_view(device).find("llvmpipe") != std::string_view::npos;
    if (softwareDriver)
        KeepFreedHeapForTheSoftwareDriver();
    return Success();
}

// Stops at the first shader that does not build. The places in `uiPrograms` must match the values
// of UiProgram, since DrawUi picks a program by casting a run's enum value to an index.
Result<void> Renderer::State::BuildPrograms() {
    struct Wanted {
        GlProgram *program;
        const ShaderSource *source;
    };
    for (const Wanted &wanted : {Wanted{&litProgram, &kLitShader}, Wanted{&shadowProgram, &kShadowShader},
                                 Wanted{&particleProgram, &kParticleShader}, Wanted{&overlayProgram, &kOverlayShader},
                                 Wanted{&uiPrograms[0], &kUiSolidShader}, Wanted{&uiPrograms[1], &kUiShapeShader},
                                 Wanted{&uiPrograms[2], &kUiIconShader}, Wanted{&uiPrograms[3], &kUiTextShader},
                                 Wanted{&skyProgram, &kSkyShader}}) {
        auto built = BuildProgram(gl, flavour, *wanted.source);
        if (!built)
            return built.Fault();
        *wanted.program = std::move(built.Value());
    }
    // Uniform locations are fixed by linking, so they are looked up once here and kept. A program
    // built again would need them looked up again.
    litWorld.Find(gl, litProgram.Name());
    shadowWorld.Find(gl, shadowProgram.Name());
    overlayWorld.Find(gl, overlayProgram.Name());
    litTowardLight = gl.GetUniformLocation(litProgram.Name(), "u_towardLight");
    litLightColour = gl.GetUniformLocation(litProgram.Name(), "u_lightColour");
    litAmbientColour = gl.GetUniformLocation(litProgram.Name(), "u_ambientColour");
    particleViewProjection = gl.GetUniformLocation(particleProgram.Name(), "u_viewProjection");
    particleRight = gl.GetUniformLocation(particleProgram.Name(), "u_cameraRight");
    particleUp = gl.GetUniformLocation(particleProgram.Name(), "u_cameraUp");
    for (std::size_t i = 0; i < kUiPrograms; ++i)
        uiFrameSize[i] = gl.GetUniformLocation(uiPrograms[i].Name(), "u_frameSize");
    skyTop = gl.GetUniformLocation(skyProgram.Name(), "u_top");
    skyBottom = gl.GetUniformLocation(skyProgram.Name(), "u_bottom");
    const GLuint icons = uiPrograms[static_cast<std::size_t>(UiProgram::Icon)].Name();
    // A uniform can be set on the program in use alone, and the program then remembers it. Icons
    // read texture unit 0 and text reads unit 1; DrawUi must bind its textures to the same units.
    gl.UseProgram(icons);
    gl.Uniform1i(gl.GetUniformLocation(icons, "u_icons"), 0);
    const GLuint text = uiPrograms[static_cast<std::size_t>(UiProgram::Text)].Name();
    gl.UseProgram(text);
    gl.Uniform1i(gl.GetUniformLocation(text, "u_font"), 1);
    return Success();
}

// Point records the array buffer that is bound at that moment. The corners never change, so they
// are pointed here once. Attributes fed from the streams are merely enabled, and each draw points
// them after its upload.
void Renderer::State::BuildVertexArrays() {
    shadowArray = MakeGlVertexArray(gl);
    gl.BindVertexArray(shadowArray.Name());
    gl.BindBuffer(GL_ARRAY_BUFFER, cornerBuffer.Name());
    kCornerLayout.Enable(gl);
    kCornerLayout.Point(gl);
    kShadowLayout.Enable(gl);

    particleArray = MakeGlVertexArray(gl);
    gl.BindVertexArray(particleArray.Name());
    gl.BindBuffer(GL_ARRAY_BUFFER, cornerBuffer.Name());
    kCornerLayout.Enable(gl);
    kCornerLayout.Point(gl);
    kParticleLayout.Enable(gl);

    overlayArray = MakeGlVertexArray(gl);
    gl.BindVertexArray(overlayArray.Name());
    kOverlayLayout.Enable(gl);
    // The index buffer binding is part of the vertex array, so the overlay and the UI need no
    // index bind when they draw. Both use the same buffer.
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices.Name());

    uiArray = MakeGlVertexArray(gl);
    gl.BindVertexArray(uiArray.Name());
    kUiLayout.Enable(gl);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices.Name());

    // The sky has no attributes, but a core context draws nothing without a vertex array bound.
    skyArray = MakeGlVertexArray(gl);
    // Unbound so that a later index buffer bind cannot change the last array by accident.
    gl.BindVertexArray(0);
}

// Keeps enough indices for a list of `quads` quads. Must run before the draw that uses them, and
// replaces whatever vertex array is bound with none.
void Renderer::State::EnsureQuadIndices(std::uint32_t quads) {
    if (quads <= quadIndexCapacity)
        return;
    // Doubling keeps a slowly growing UI from causing an upload in each frame: with room for 1024,
    // a need of 1500 makes 2048, while a need of 5000 makes exactly 5000.
    quadIndexCapacity = std::max(quads, 2 * quadIndexCapacity);
    std::vector<std::uint32_t> indices;
    indices.reserve(static_cast<std::size_t>(quadIndexCapacity) * 6);
    for (std::uint32_t quad = 0; quad < quadIndexCapacity; ++quad) {
        // Quad 2 starts at vertex 8 and gives 8 9 10 and 8 10 11. The indices are 32-bit because
        // 16 bits would end at 65536 vertices, or 16384 quads.
        const std::uint32_t first = 4 * quad;
        indices.insert(indices.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
    }
    // Element buffers bind to a vertex array; borrow the overlay's, which uses this buffer anyway.
    gl.BindVertexArray(overlayArray.Name());
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, quadIndices.Name());
    // New storage under the same buffer name, so the overlay's and the UI's vertex arrays stay
    // valid without being rebuilt.
    gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)),
                  indices.data(), GL_STATIC_DRAW);
    gl.BindVertexArray(0);
}

// Allocates both renderbuffers at `size` and attaches them; the old picture is lost. The
// framebuffer is left bound. Returns false if the driver finds the combination incomplete.
bool Renderer::State::AttachFramebuffer() {
    gl.BindRenderbuffer(GL_RENDERBUFFER, colourBuffer.Name());
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, size.x, size.y);
    gl.BindRenderbuffer(GL_RENDERBUFFER, depthBuffer.Name());
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, size.x, size.y);
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer.Name());
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colourBuffer.Name());
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer.Name());
    // Set even when the check below fails, so Render does not try and log again in each frame at
    // the same size.
    attachedSize = size;
    return gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Fills the batchers' lists from the description. Submit reads them afterwards, so the two must
// run in this order and with the same view.
void Renderer::State::Prepare(const FrameDescription &frame, const View &view) {
    const Frustum frustum(view.viewProjection);
    // The middle value is turned round into pixels per world unit at depth 1: 1 / 0.00107 is about
    // 935 for 60 degrees and 1080 rows.
    const DetailRule detail{view.forward, 1.0f / view.worldPerPixelAtUnitDepth, frame.detail};
    instances.Build(frame.meshes, meshes->Bounds(), frustum, view.position, detail);
    if (impostors)
        impostors->Prepare(frame.impostors, *meshes, frustum, view.position,
                           ImpostorPass::LightSeenBy(view.right, view.up, view.forward, frame.lighting));
    sprites.Build(frame, frustum);
    overlay.Build(frame, {view.position, view.right, view.up, view.forward, view.worldPerPixelAtUnitDepth});
    ui.Build(frame, font);
    // The overlay and the UI draw from one index buffer, starting at quad 0 in their own vertex
    // lists, so the larger count is enough for both; their sum is not needed.
    EnsureQuadIndices(std::max(overlay.QuadCount(), ui.QuadCount()));
}

// Sets the GL state it depends on at the top, because the end of a frame leaves other settings
// behind, such as the depth test switched off for the UI.
void Renderer::State::Submit(const FrameDescription &frame, const View &view) {
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer.Name());
    gl.Viewport(0, 0, size.x, size.y);
    // Clearing obeys the depth mask: with writes off, the depth buffer would keep the last frame.
    gl.DepthMask(GL_TRUE);
    gl.Disable(GL_BLEND);
    // The bottom sky colour fills the frame and is the whole sky when both colours are equal.
    // Alpha 1 makes the frame opaque from the start.
    gl.ClearColor(frame.sky.bottomColour.r, frame.sky.bottomColour.g, frame.sky.bottomColour.b, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    gl.Enable(GL_DEPTH_TEST);
    // Less-or-equal rather than less: the sky is drawn at the far plane, the same depth the clear
    // leaves, and would otherwise fail everywhere.
    gl.DepthFunc(GL_LEQUAL);
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    gl.FrontFace(GL_CCW);
    const std::span<const InstanceData> instanceData = instances.Instances();
    // One upload serves both mesh passes; their batches point into it by first instance.
    instanceStream.Upload(gl, instanceData.data(), instanceData.size_bytes());
    // Impostors stand for small-looking bodies: first, like the small-looking batches, so the ground they cover
    // fails the depth test there.
    if (impostors) {
        // The impostors go out in one draw, counted as two triangles each.
        stats.impostors = impostors->Draw(view.viewProjection, view.position, frame.lighting);
        if (stats.impostors > 0) {
            CountDraw();
            stats.meshTriangles += 2 * stats.impostors;
        }
    }
    DrawMeshBatches(view, frame.lighting, false);
    DrawSky(frame.sky);

    // Everything after the opaque meshes blends and leaves the depth buffer as the opaque meshes made it.
    gl.DepthMask(GL_FALSE);
    UseAlphaBlending();
    // Shadows lie on the opaque ground, so they come after it and before the transparent meshes
    // that may stand over them.
    DrawShadows(view, frame.lighting);
    DrawMeshBatches(view, frame.lighting, true);
    // Ribbons, world quads and particles are not wound for culling, so either side has to be
    // drawn.
    gl.Disable(GL_CULL_FACE);
    DrawOverlay(view, frame.lighting);
    DrawParticles(view);
    // The UI covers the world whatever its depth.
    gl.Disable(GL_DEPTH_TEST);
    DrawUi();

    gl.DepthMask(GL_TRUE);
    gl.Disable(GL_BLEND);
    gl.BindVertexArray(0);
    // A zero size means there is no window to copy to, and the frame stays in the offscreen
    // framebuffer.
    if (context->DrawableSize() != glm::ivec2(0)) {
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer.Name());
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // Copies pixel for pixel. Render has just set `size` from the drawable, so source and
        // target have the same extent and no scaling takes place.
        gl.BlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer.Name());
    }
}

void Renderer::State::UseAlphaBlending() const {
    // Alpha in numbers: a source of 0.5 over an opaque 1 gives 0.5 + 1 * (1 - 0.5) = 1. With the
    // colour factors used for alpha too, it would fall to 0.75.
    gl.Enable(GL_BLEND);
    // Alpha accumulates as coverage, so the frame stays opaque where something opaque was drawn.
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Drawn after the opaque meshes at the far plane, so the depth test skips every pixel they already cover.
void Renderer::State::DrawSky(const Sky &sky) {
    // When the colours differ at all, the gradient is drawn as one triangle over the frame.
    if (sky.topColour == sky.bottomColour)
        return; // the clear colour is the sky
    gl.UseProgram(skyProgram.Name());
    gl.Uniform3fv(skyTop, 1, glm::value_ptr(sky.topColour));
    gl.Uniform3fv(skyBottom, 1, glm::value_ptr(sky.bottomColour));
    gl.BindVertexArray(skyArray.Name());
    gl.DrawArrays(GL_TRIANGLES, 0, 3);
    CountDraw();
}

// Called twice per frame, once for the opaque batches and once for the transparent ones, and keeps
// the batcher's order within each. A batch whose mesh is not found is passed over.
void Renderer::State::DrawMeshBatches(const View &view, const Lighting &lighting, bool transparent) {
    bool programSet = false;
    for (const MeshBatch &batch : instances.Batches()) {
        if (batch.transparent != transparent)
            continue;
        const GpuMesh *mesh = meshes->Find(batch.mesh, batch.detail);
        if (mesh == nullptr)
            continue;
        // The program and the frame-wide uniforms are set at the first batch that is really drawn,
        // so a pass without batches costs nothing. It is done anew in each call, as other passes
        // change the program in between.
        if (!programSet) {
            programSet = true;
            gl.UseProgram(litProgram.Name());
            litWorld.Set(gl, view.viewProjection, view.position, lighting);
            const glm::vec3 towardLight = TowardLight(lighting);
            gl.Uniform3fv(litTowardLight, 1, glm::value_ptr(towardLight));
            gl.Uniform3fv(litLightColour, 1, glm::value_ptr(lighting.lightColour));
            gl.Uniform3fv(litAmbientColour, 1, glm::value_ptr(lighting.ambientColour));
        }
        gl.BindVertexArray(mesh->vertexArray.Name());
        // The array buffer binding is not part of the vertex array, and other uploads have
        // replaced it since, so it is bound again before the attributes are pointed.
        gl.BindBuffer(GL_ARRAY_BUFFER, instanceStream.Current());
        // GLES 3.0 has no base instance, so the instance attributes are pointed at this batch's first one.
        kInstanceLayout.Point(gl, batch.firstInstance);
        gl.DrawElementsInstanced(GL_TRIANGLES, mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                 static_cast<GLsizei>(batch.instanceCount));
        CountDraw();
        // A box has 36 indices, so 100 of them count 36 / 3 * 100 = 1200 triangles. Batches of
        // that size reach the hand-over limit of 16384 at the fourteenth.
        const int triangles = mesh->indexCount / 3 * static_cast<int>(batch.instanceCount);
        stats.meshTriangles += triangles;
        trianglesSinceFlush += triangles;
        // llvmpipe bins a whole batch of commands on this thread before its worker threads draw any of it;
        // handing over every few thousand triangles lets them draw while the rest is binned. A tiled phone GPU
        // would pay for a split frame, so only the software driver gets it.
        if (softwareDriver && trianglesSinceFlush >= kTrianglesPerHandOver) {
            gl.Flush();
            trianglesSinceFlush = 0;
        }
    }
}

// One instanced draw for all shadows: the four shared corners form a fan, repeated once per
// ShadowInstance.
void Renderer::State::DrawShadows(const View &view, const Lighting &lighting) {
    const std::span<const ShadowInstance> shadows = sprites.Shadows();
    if (shadows.empty())
        return;
    gl.UseProgram(shadowProgram.Name());
    shadowWorld.Set(gl, view.viewProjection, view.position, lighting);
    gl.BindVertexArray(shadowArray.Name());
    // Upload comes before Point, because the attributes must refer to the buffer that holds this
    // frame's data. The vertex array is bound before both, so the pointers are stored in the right
    // one.
    shadowStream.Upload(gl, shadows.data(), shadows.size_bytes());
    kShadowLayout.Point(gl);
    // Pulled towards the camera a little so the ground never shows through.
    gl.Enable(GL_POLYGON_OFFSET_FILL);
    gl.PolygonOffset(-1.0f, -1.0f);
    gl.DrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(shadows.size()));
    // Switched off at once, or the transparent meshes after it would be shifted as well.
    gl.Disable(GL_POLYGON_OFFSET_FILL);
    CountDraw();
}

void Renderer::State::DrawOverlay(const View &view, const Lighting &lighting) {
    const std::span<const OverlayVertex> vertices = overlay.Vertices();
    if (vertices.empty())
        return;
    gl.UseProgram(overlayProgram.Name());
    overlayWorld.Set(gl, view.viewProjection, view.position, lighting);
    gl.BindVertexArray(overlayArray.Name());
    overlayStream.Upload(gl, vertices.data(), vertices.size_bytes());
    kOverlayLayout.Point(gl);
    // Six indices for four vertices: 3 quads are 12 vertices and 18 indices. The indices come from
    // the buffer recorded in the vertex array, hence the null offset.
    gl.DrawElements(GL_TRIANGLES, static_cast<GLsizei>(overlay.QuadCount() * 6), GL_UNSIGNED_INT, nullptr);
    CountDraw();
}

// Draws the particles in at most two draws from one upload, split by how they blend. The list
// holds the alpha-blended ones first and the additive ones at its end.
void Renderer::State::DrawParticles(const View &view) {
    const std::span<const ParticleInstance> particles = sprites.Particles();
    if (particles.empty())
        return;
    gl.UseProgram(particleProgram.Name());
    gl.UniformMatrix4fv(particleViewProjection, 1, GL_FALSE, glm::value_ptr(view.viewProjection));
    gl.Uniform3fv(particleRight, 1, glm::value_ptr(view.right));
    gl.Uniform3fv(particleUp, 1, glm::value_ptr(view.up));
    gl.BindVertexArray(particleArray.Name());
    particleStream.Upload(gl, particles.data(), particles.size_bytes());
    // With 100 particles of which 30 are additive, the first draw takes 0 to 69 and the second
    // starts at 70.
    const auto alphaCount = static_cast<std::uint32_t>(particles.size()) - sprites.AdditiveCount();
    auto draw = [&](std::uint32_t first, std::uint32_t count) {
        if (count == 0)
            return;
        // Moves the start of the instance attributes to `first`, in place of a base instance.
        kParticleLayout.Point(gl, first);
        gl.DrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(count));
        CountDraw();
    };
    draw(0, alphaCount);
    // Additive particles add their colour times alpha to what is there. The factors zero and one
    // leave the frame's alpha as it was, so glow does not change its coverage.
    gl.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    draw(alphaCount, sprites.AdditiveCount());
    // Puts back the blending the UI expects.
    UseAlphaBlending();
}

void Renderer::State::DrawUi() {
    const std::span<const UiVertex> vertices = ui.Vertices();
    if (vertices.empty())
        return;
    // Units 0 and 1 match the sampler values set in BuildPrograms. Unit 0 is made active again so
    // that later texture binds go where they do by default.
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, iconTexture.Name());
    gl.ActiveTexture(GL_TEXTURE1);
    gl.BindTexture(GL_TEXTURE_2D, fontTexture.Name());
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindVertexArray(uiArray.Name());
    uiStream.Upload(gl, vertices.data(), vertices.size_bytes());
    kUiLayout.Point(gl);
    const glm::vec2 frameSize(size);
    // Runs are drawn in list order, since with no depth test a later one lies over an earlier one.
    // Sorting them by program would save switches but change the layering.
    for (const UiRun &run : ui.Runs()) {
        const auto program = static_cast<std::size_t>(run.program);
        gl.UseProgram(uiPrograms[program].Name());
        gl.Uniform2f(uiFrameSize[program], frameSize.x, frameSize.y);
        // With an index buffer bound, the pointer argument is a byte offset: a run from quad 10
        // starts at 10 * 6 * 4 = 240.
        gl.DrawElements(
            GL_TRIANGLES, static_cast<GLsizei>(run.quadCount * 6), GL_UNSIGNED_INT,
            reinterpret_cast<const void *>(static_cast<std::uintptr_t>(run.firstQuad) * 6 * sizeof(std::uint32_t)));
        CountDraw();
    }
}

// Reading the error also clears it, so this is done even after the first report; without the flag
// a lasting error would fill the log.
void Renderer::State::ReportGlError() {
    const GLenum error = gl.GetError();
    if (error == GL_NO_ERROR || reportedGlError)
        return;
    reportedGlError = true;
    Log::Error("render", "GL error " + std::to_string(error) + " during a frame (reported once)");
}

MeshId Renderer::AddMesh(const MeshData &mesh, const MeshData &coarse, const MeshData &tiny) {
    _state->context->MakeCurrent();
    return _state->meshes->Add(mesh, coarse, tiny);
}

// Works from a mesh already in the registry, so AddMesh comes first. Fails for all meshes if the
// impostor pass could not be built in Start.
Result<void> Renderer::AddImpostor(MeshId mesh) {
    State &state = *_state;
    if (!state.impostors)
        return Error{"this renderer draws no impostors"};
    if (!state.context->MakeCurrent())
        return Error{"the GL context cannot be made current to bake an impostor"};
    return state.impostors->Add(mesh, *state.meshes);
}

bool Renderer::HasImpostor(MeshId mesh) const {
    return _state->impostors && _state->impostors->Has(mesh);
}

// Draws one frame. If the context cannot be made current, nothing is drawn and the statistics stay
// those of the frame before.
void Renderer::Render(const FrameDescription &frame) {
    State &state = *_state;
    if (!state.context->MakeCurrent())
        return;
    // A window's size takes precedence over the one given to Resize, which counts only when the
    // drawable size is zero.
    const glm::ivec2 drawable = state.context->DrawableSize();
    if (drawable != glm::ivec2(0))
        state.size = glm::max(drawable, glm::ivec2(1));
    // Storage is allocated again only when the size has changed. After a failure the frame still
    // goes on, with the error in the log.
    if (state.size != state.attachedSize && !state.AttachFramebuffer())
        Log::Error("render",
                   "cannot resize the frame to " + std::to_string(state.size.x) + "x" + std::to_string(state.size.y));
    // Cleared before Prepare and Submit, because the draw and triangle counts are added up as the
    // passes run.
    state.stats = {};
    const auto start = std::chrono::steady_clock::now();
    const View view = ViewOf(frame.camera, state.size);
    state.Prepare(frame, view);
    state.stats.prepareMilliseconds = MillisecondsSince(start);
    const auto submitStart = std::chrono::steady_clock::now();
    state.Submit(frame, view);
    // Starts the GPU on this frame now rather than at the next swap or read-back.
    state.gl.Flush();
    // Time spent on this thread handing over commands, including the flush; the GPU may still be
    // drawing when it ends.
    state.stats.submitMilliseconds = MillisecondsSince(submitStart);
    state.stats.meshInstances = static_cast<int>(state.instances.Instances().size());
    state.stats.culledItems = state.instances.CulledCount();
    state.stats.detailScale = state.instances.DetailScale();
#if defined(GAME_CHECKED_BUILD)
    state.ReportGlError();
#endif
}

// Just notes the size. The buffers change at the next Render, so until then pixels are still read
// from the old frame.
void Renderer::Resize(int width, int height) {
    _state->size = glm::max(glm::ivec2(width, height), glm::ivec2(1));
}

// Blocks until the GL commands given so far are complete, where the flush in Render merely sends
// them off.
void Renderer::WaitForGpu() {
    if (_state->context->MakeCurrent())
        _state->gl.Finish();
}

// The size wanted, which after a Resize can differ from the stored picture until the next Render.
glm::ivec2 Renderer::FrameSize() const {
    return _state->size;
}
GlFlavour Renderer::Flavour() const {
    return _state->flavour;
}
const FrameStats &Renderer::Stats() const {
    return _state->stats;
}

// Reads from the last frame drawn, with y counted from the bottom: in a frame 50 high, the top row
// is y = 49. The driver has to finish that frame first, so the call can stall.
Result<glm::u8vec4> Renderer::ReadPixel(int x, int y) const {
    const State &state = *_state;
    if (x < 0 || y < 0 || x >= state.attachedSize.x || y >= state.attachedSize.y)
        return Error{"pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") is outside the " +
                     std::to_string(state.attachedSize.x) + "x" + std::to_string(state.attachedSize.y) + " frame"};
    if (!state.context->MakeCurrent())
        return Error{"the GL context cannot be made current to read a pixel"};
    glm::u8vec4 pixel(0);
    state.gl.BindFramebuffer(GL_READ_FRAMEBUFFER, state.framebuffer.Name());
    state.gl.ReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, glm::value_ptr(pixel));
    return pixel;
}

Result<void> Renderer::WritePng(const std::string &path) const {
    const State &state = *_state;
    if (!state.context->MakeCurrent())
        return Error{"the GL context cannot be made current to read the frame"};
    // The size of the picture that exists, not the one asked for by a later Resize; reading by the
    // other could run outside the framebuffer.
    const glm::ivec2 size = state.attachedSize;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 4);
    state.gl.BindFramebuffer(GL_READ_FRAMEBUFFER, state.framebuffer.Name());
    state.gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    state.gl.ReadPixels(0, 0, size.x, size.y, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // GL's rows start at the bottom, PNG's at the top; the alpha channel is dropped: a screenshot is opaque.
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size.x) * static_cast<std::size_t>(size.y) * 3);
    // Row y from GL goes to row size.y - 1 - y: in a frame 4 high, row 0 becomes the last, row 3.
    // Four bytes per pixel are read and three are written.
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(static_cast<std::size_t>(size.y - 1 - y) * static_cast<std::size_t>(size.x) +
                     static_cast<std::size_t>(x)) *
                        3 +
                    static_cast<std::size_t>(c)] =
                    rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size.x) +
                          static_cast<std::size_t>(x)) *
                             4 +
                         static_cast<std::size_t>(c)];
    // The last argument is the length of a row in bytes, three per pixel without padding. A result
    // of 0 means the file could not be written.
    if (stbi_write_png(path.c_str(), size.x, size.y, 3, rgb.data(), size.x * 3) == 0)
        return Error{"cannot write the PNG " + path};
    return Success();
}

} // namespace platform
