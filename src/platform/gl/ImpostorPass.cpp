/*
 * Bakes meshes into the cells of one atlas texture and draws a frame's impostors from them. Create
 * sets up both programs and the vertex state; Add gives a mesh its kind, bakes that kind's cells
 * and reads them back to measure how much of each is filled. In a frame, Prepare must run before
 * Draw: it bakes again if the light has moved and fills the batcher, whose instances Draw uploads
 * and draws. _kindOfMesh and _baked hold the same pairing in opposite directions, so a change to
 * one needs the matching change to the other.
 */
#include "platform/gl/ImpostorPass.h"

#include "platform/gl/InstanceBatcher.h"
#include "platform/gl/Shaders.h"
#include "platform/gl/VertexLayout.h"

#include <cstddef>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace platform {
namespace {

constexpr AttributeFormat kCornerAttributes[] = {{kPositionAttribute, 2, GL_FLOAT, false, 0}};
constexpr VertexLayout kCornerLayout{kCornerAttributes, sizeof(glm::vec2), false};

// Offsets follow ImpostorInstance, so a field moved there is followed here, but a changed type or
// component count must be edited by hand. The extent travels in the slot that holds the first
// model row of a mesh instance. The byte colours are normalised: 255 reaches the shader as 1.
constexpr AttributeFormat kImpostorAttributes[] = {
    {kExtraAttribute, 4, GL_FLOAT, false, offsetof(ImpostorInstance, centreRadius)},
    {kParamsAttribute, 4, GL_FLOAT, false, offsetof(ImpostorInstance, cell)},
    {kModelAttribute, 4, GL_FLOAT, false, offsetof(ImpostorInstance, extent)},
    {kColourAttribute, 4, GL_UNSIGNED_BYTE, true, offsetof(ImpostorInstance, colour)},
    {kEmissiveAttribute, 4, GL_UNSIGNED_BYTE, true, offsetof(ImpostorInstance, emissive)}};
constexpr VertexLayout kImpostorLayout{kImpostorAttributes, sizeof(ImpostorInstance), true};

} // namespace

Result<ImpostorPass> ImpostorPass::Create(const GlFunctions &gl, GlFlavour flavour, GLuint cornerBuffer, int cellPixels,
                                          int kinds) {
    ImpostorPass pass(gl, cellPixels, kinds);
    auto draw = BuildProgram(gl, flavour, kImpostorShader);
    if (!draw)
        return draw.Fault();
    pass._drawProgram = std::move(draw.Value());
    auto bake = BuildProgram(gl, flavour, kImpostorBakeShader);
    if (!bake)
        return bake.Fault();
    pass._bakeProgram = std::move(bake.Value());

    const GLuint drawName = pass._drawProgram.Name();
    Uniforms &u = pass._uniforms;
    u.world.Find(gl, drawName);
    // Uniform1i writes to the program in use, so the program is bound first. Unit 0 is the one
    // Draw binds the atlas texture to.
    gl.UseProgram(drawName);
    gl.Uniform1i(gl.GetUniformLocation(drawName, "u_colours"), 0);
    const GLuint bakeName = pass._bakeProgram.Name();
    u.bakeViewProjection = gl.GetUniformLocation(bakeName, "u_viewProjection");
    u.bakeTowardLight = gl.GetUniformLocation(bakeName, "u_towardLight");
    u.bakeLightColour = gl.GetUniformLocation(bakeName, "u_lightColour");
    u.bakeAmbientColour = gl.GetUniformLocation(bakeName, "u_ambientColour");
    gl.UseProgram(0);

    pass._stream.Make(gl);
    pass._quads = MakeGlVertexArray(gl);
    gl.BindVertexArray(pass._quads.Name());
    gl.BindBuffer(GL_ARRAY_BUFFER, cornerBuffer);
    kCornerLayout.Enable(gl);
    kCornerLayout.Point(gl);
    // The corners' pointers are recorded once, since their buffer stays the same. The instance
    // attributes are just enabled here; Draw points them after each upload.
    kImpostorLayout.Enable(gl);
    gl.BindVertexArray(0);

    // White, with emissive zero, so the instance adds no tint or glow of its own to the picture;
    // emissive w of 0 also means lit rather than unlit.
    const InstanceData identity{
        {glm::vec4(1, 0, 0, 0), glm::vec4(0, 1, 0, 0), glm::vec4(0, 0, 1, 0)}, glm::u8vec4(255), glm::u8vec4(0)};
    pass._bakeInstance = MakeGlBuffer(gl);
    gl.BindBuffer(GL_ARRAY_BUFFER, pass._bakeInstance.Name());
    gl.BufferData(GL_ARRAY_BUFFER, sizeof identity, &identity, GL_STATIC_DRAW);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    return pass;
}

// Makes the target on the first call and does nothing once it exists. A failure is remembered, so
// later calls return the same message without asking the driver again.
Result<void> ImpostorPass::MakeTarget() {
    if (_target)
        return Success();
    if (!_targetFault.empty())
        return Error{_targetFault};
    auto made = ImpostorTarget::Create(*_gl, _atlas.SizeInPixels());
    if (!made) {
        _targetFault = made.Fault().message;
        return made.Fault();
    }
    _target.emplace(std::move(made.Value()));
    // Cleared once: cells never overlap, so each is drawn into untouched colour and depth.
    _target->Bind(*_gl);
    _gl->Viewport(0, 0, _target->Size().x, _target->Size().y);
    // A clear leaves depth untouched while depth writes are masked off, so they are switched on
    // first.
    _gl->DepthMask(GL_TRUE);
    // Alpha 0 marks a texel as empty; MeasureExtents looks for exactly that.
    _gl->ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    _gl->Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return Success();
}

// The checks and the target come before AddKind, so a failure there uses up no room in the atlas.
// The test against Bounds() also guards the index into it further down.
Result<void> ImpostorPass::Add(MeshId mesh, const MeshRegistry &meshes) {
    const GpuMesh *gpu = meshes.Find(mesh, 0);
    if (mesh.IsNone() || gpu == nullptr || mesh.value > meshes.Bounds().size())
        return Error{"no mesh " + std::to_string(mesh.value) + " to make an impostor of"};
    if (Has(mesh))
        return Success();
    if (auto made = MakeTarget(); !made)
        return made;
    const int kind = _atlas.AddKind();
    if (kind < 0)
        return Error{"the impostor atlas is full (" + std::to_string(_atlas.Kinds()) + " kinds)"};
    // Ids passed over by the resize read as not baked: if mesh 5 is the first added, the table
    // grows to five entries, four of them -1, and the last takes the kind.
    if (_kindOfMesh.size() < mesh.value)
        _kindOfMesh.resize(mesh.value, -1);
    _kindOfMesh[mesh.value - 1] = kind;
    // Relies on AddKind numbering kinds 0, 1, 2 and so on, because BakeAll takes the position in
    // this list as the kind.
    _baked.push_back(mesh);
    Bake(kind, *gpu, meshes.Bounds()[mesh.value - 1]);
    MeasureExtents(kind);
    return Success();
}

// Read back once per kind, at load: a body's pictures fill little more than half of their square cells, and every
// empty texel drawn costs a fetch before it is thrown away.
void ImpostorPass::MeasureExtents(int kind) {
    const GlFunctions &gl = *_gl;
    const int cellPixels = _atlas.CellPixels();
    // Starts at the kind's first cell and reads one cell high and kCellsPerKind cells wide, which
    // needs a kind's cells to lie side by side in one row.
    const glm::ivec4 row = _atlas.PixelRect(kind * ImpostorAtlas::kCellsPerKind);
    const int width = cellPixels * ImpostorAtlas::kCellsPerKind;
    _readBack.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(cellPixels) * 4);
    _target->Bind(gl);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl.ReadPixels(row.x, row.y, width, cellPixels, GL_RGBA, GL_UNSIGNED_BYTE, _readBack.data());
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    for (int view = 0; view < ImpostorAtlas::kCellsPerKind; ++view) {
        // Starts inside out, so the first filled texel sets both corners, and a high still at -1
        // means that none was found.
        glm::ivec2 low(cellPixels);
        glm::ivec2 high(-1);
        for (int y = 0; y < cellPixels; ++y)
            for (int x = 0; x < cellPixels; ++x) {
                // A row of the buffer spans every view, so y steps by the full width and the view
                // shifts x: with 96-pixel cells, x 5 of view 2 is texel 197 of its row.
                const std::size_t texel = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                          static_cast<std::size_t>(view * cellPixels + x);
                if (_readBack[4 * texel + 3] == 0)
                    continue;
                low = glm::min(low, glm::ivec2(x, y));
                high = glm::max(high, glm::ivec2(x, y));
            }
        if (high.x < 0)
            continue; // nothing drawn: the whole cell, as it was
        // A texel of room on each side, so a body seen a little off the baked angle keeps its rim.
        const glm::vec2 scale(2.0f / static_cast<float>(cellPixels));
        // Texel edges become the quad's -1..1 range. high is the last filled texel, so +1 reaches
        // its far edge and +2 adds the margin: in a 96-pixel cell, filled texels 20 to 75 give 19
        // and 77, or about -0.604 and 0.604.
        const glm::vec2 from = glm::vec2(glm::max(low - 1, glm::ivec2(0))) * scale - 1.0f;
        const glm::vec2 to = glm::vec2(glm::min(high + 2, glm::ivec2(cellPixels))) * scale - 1.0f;
        _atlas.SetExtent(kind * ImpostorAtlas::kCellsPerKind + view, glm::vec4(from, to));
    }
}

bool ImpostorPass::Has(MeshId mesh) const {
    return !mesh.IsNone() && mesh.value <= _kindOfMesh.size() && _kindOfMesh[mesh.value - 1] >= 0;
}

// Draws the mesh once for each view, in the light held in _light. It sets the depth, cull and
// blend state itself, and ends with framebuffer 0 bound and the viewport on the last cell, so the
// caller must set its own again.
void ImpostorPass::Bake(int kind, const GpuMesh &mesh, const MeshBounds &bounds) {
    const GlFunctions &gl = *_gl;
    _target->Bind(gl);
    gl.Disable(GL_BLEND);
    gl.Enable(GL_DEPTH_TEST);
    // A later bake draws over the depths of the first, as the target is cleared just once. The
    // same geometry then meets equal depths, which GL_LESS would reject, leaving the old light in
    // the picture.
    gl.DepthFunc(GL_LEQUAL);
    gl.DepthMask(GL_TRUE);
    gl.Enable(GL_CULL_FACE);
    gl.CullFace(GL_BACK);
    gl.FrontFace(GL_CCW);
    gl.UseProgram(_bakeProgram.Name());
    gl.Uniform3fv(_uniforms.bakeLightColour, 1, glm::value_ptr(_light.lightColour));
    gl.Uniform3fv(_uniforms.bakeAmbientColour, 1, glm::value_ptr(_light.ambientColour));
    gl.BindVertexArray(mesh.vertexArray.Name());
    gl.BindBuffer(GL_ARRAY_BUFFER, _bakeInstance.Name());
    // The pointers take the buffer bound on the line above and stay in the mesh's own vertex
    // array, so whoever draws the mesh next must point them at its own instances.
    kInstanceLayout.Point(gl, 0);
    // Keeps the orthographic box from having no size, which would divide by zero, when all the
    // mesh's vertices coincide.
    const float radius = std::max(bounds.radius, 1e-4f);
    for (int view = 0; view < ImpostorAtlas::kCellsPerKind; ++view) {
        const int cell = kind * ImpostorAtlas::kCellsPerKind + view;
        const glm::ivec4 rect = _atlas.PixelRect(cell);
        const glm::vec3 toward = _atlas.BakeDirection(cell);
        // From two radii away the bounding sphere spans depths of one to three radii, and the
        // planes at 0.5 and 3.5 leave half a radius spare at either end. The direction must not be
        // parallel to y, or the view has no sideways axis.
        const glm::mat4 look =
            glm::lookAtLH(bounds.centre + 2.0f * radius * toward, bounds.centre, glm::vec3(0.0f, 1.0f, 0.0f));
        const glm::mat4 viewProjection =
            glm::orthoLH_NO(-radius, radius, -radius, radius, 0.5f * radius, 3.5f * radius) * look;
        // The view matrix's rows are the baking camera's axes: the light comes from where the frame's camera sees it.
        const glm::vec3 right(look[0][0], look[1][0], look[2][0]);
        const glm::vec3 up(look[0][1], look[1][1], look[2][1]);
        // Turns the light from camera axes back into world space for this view. The default (0, 0,
        // 1), a light behind the camera, becomes toward itself, so every view is lit from its own
        // front.
        const glm::vec3 towardLight =
            _light.towardLight.x * right + _light.towardLight.y * up + _light.towardLight.z * toward;
        gl.Viewport(rect.x, rect.y, rect.z, rect.w);
        gl.UniformMatrix4fv(_uniforms.bakeViewProjection, 1, GL_FALSE, glm::value_ptr(viewProjection));
        gl.Uniform3fv(_uniforms.bakeTowardLight, 1, glm::value_ptr(towardLight));
        gl.DrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, 1);
    }
    gl.BindVertexArray(0);
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The third part is negated because it is measured along the camera's back: a light straight
// behind the camera gives (0, 0, 1).
ImpostorPass::ViewLight ImpostorPass::LightSeenBy(glm::vec3 right, glm::vec3 up, glm::vec3 forward,
                                                  const Lighting &lighting) {
    const glm::vec3 toward = TowardLight(lighting);
    return {{glm::dot(toward, right), glm::dot(toward, up), -glm::dot(toward, forward)},
            lighting.lightColour,
            lighting.ambientColour};
}

namespace {

// About two degrees of light, or a hundredth of its colour: less would not change a pixel of a small picture.
bool SameLight(const ImpostorPass::ViewLight &a, const ImpostorPass::ViewLight &b) {
    constexpr float kSame = 0.01f;
    auto near = [](glm::vec3 x, glm::vec3 y) {
        return glm::all(glm::lessThanEqual(glm::abs(x - y), glm::vec3(kSame)));
    };
    return near(a.towardLight, b.towardLight) && near(a.lightColour, b.lightColour) &&
           near(a.ambientColour, b.ambientColour);
}

} // namespace

// Extents are not measured again, since light changes a picture's colours and not its outline. A
// kind whose mesh is not found keeps its old picture.
void ImpostorPass::BakeAll(const MeshRegistry &meshes) {
    for (std::size_t kind = 0; kind < _baked.size(); ++kind)
        if (const GpuMesh *gpu = meshes.Find(_baked[kind], 0))
            Bake(static_cast<int>(kind), *gpu, meshes.Bounds()[_baked[kind].value - 1]);
}

void ImpostorPass::Prepare(std::span<const ImpostorItem> items, const MeshRegistry &meshes, const Frustum &frustum,
                           glm::vec3 cameraPosition, const ViewLight &light) {
    // Compared with the last light taken over, not the last frame's, so slow drift adds up: at
    // 0.004 a frame in one component, the third frame is 0.012 away and counts as a change.
    if (!SameLight(light, _light)) {
        _light = light;
        _stale = true;
    }
    // Baking waits until there are pictures and items to show, so several changes of light in
    // between cost one bake. It rebinds the framebuffer, so this must run before the frame's own
    // is bound.
    if (_stale && _target && !items.empty()) {
        _stale = false;
        BakeAll(meshes);
    }
    _batcher.Build(items, _kindOfMesh, meshes.Bounds(), _atlas, frustum, cameraPosition);
}

int ImpostorPass::Draw(const glm::mat4 &viewProjection, glm::vec3 cameraPosition, const Lighting &lighting) {
    const std::span<const ImpostorInstance> instances = _batcher.Instances();
    if (instances.empty() || !_target)
        return 0;
    const GlFunctions &gl = *_gl;
    gl.UseProgram(_drawProgram.Name());
    _uniforms.world.Set(gl, viewProjection, cameraPosition, lighting);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, _target->Colours());
    gl.BindVertexArray(_quads.Name());
    _stream.Upload(gl, instances.data(), instances.size_bytes());
    // The pointers capture the buffer bound at this moment, so they are set after the upload.
    kImpostorLayout.Point(gl);
    gl.DrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, static_cast<GLsizei>(instances.size()));
    return static_cast<int>(instances.size());
}

} // namespace platform
