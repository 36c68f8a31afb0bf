#pragma once
// Renderer: draws a FrameDescription with OpenGL 3.3 core or OpenGL ES 3.0, off-screen or into a Window.
//
// Making one
//     auto renderer = Renderer::CreateHeadless(720, 1280);   // EGL surfaceless context + our own framebuffer
//     auto renderer = CreateRenderer(window);                // platform/window: the window's context and size
//   Both return an Error with the reason when no GL context can be had; the game then runs without frames.
//   The standard meshes (kBoxMesh ... kTorusMesh, MeshId.h) exist from the start; AddMesh(MakeCapsule(0.3f, 1.4f))
//   adds one of your own, at load time. Round shapes come with coarse and tiny versions that stand in wherever an
//   item looks small on screen, so a far crowd costs a fraction of the triangles; with a triangle budget
//   (frame.detail) a big crowd draws more of itself coarse, so its frame stays within that budget.
//
// Each frame
//     frame.Clear();                       // lists emptied, capacity kept: a steady frame allocates nothing
//     frame.camera = ...; frame.meshes.push_back({kBoxMesh, model, colour});
//     frame.AddText("Wave 3", style);      // and frame.ui, frame.particles, frame.AddLine(...), ...
//     renderer->Render(frame);
//     window.Present();                    // window mode only
//
// What a frame draws, in order: impostors (one instanced draw of camera-facing pictures of baked meshes,
//   AddImpostor); opaque meshes, one instanced draw per mesh and level of detail; the sky gradient where they left
//   the background; blob shadows; see-through meshes (colour alpha < 1), farthest first; lines and world-space quads;
//   particles (alpha, then additive); the screen UI, one draw per run of quads of one kind (UiBatcher). Items whose
//   bounding sphere is outside the view are skipped on the CPU.
//   Lighting: one directional light and ambient (per vertex), linear distance fog (per pixel), per-item base
//   colour + emissive, unlit flag. Model matrices must be affine (any rotation, scale and translation).
//
// Reading back (tests, screenshots): ReadPixel(x, y) with the origin bottom-left, WritePng(path) of the last
//   frame, Stats() for draw calls, drawn and culled items and CPU time of the last Render.
// MeasureText (FontAtlas.h) works with or without a renderer, for UI layout.

#include "platform/core/Result.h"
#include "platform/gl/FrameDescription.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/MeshShapes.h"

#include <glm/gtc/type_precision.hpp>
#include <memory>
#include <string>

namespace platform {

struct FrameStats {
    int drawCalls = 0;
    int meshInstances = 0;            // mesh items drawn
    int meshTriangles = 0;            // their triangles, at the level of detail drawn, and two per impostor
    int impostors = 0;                // impostor items drawn
    int culledItems = 0;              // mesh items skipped as out of view
    float detailScale = 1.0f;         // how much the triangle budget grew the detail sizes (DetailSettings)
    double prepareMilliseconds = 0.0; // CPU: culling, batching, text layout
    double submitMilliseconds = 0.0;  // CPU: uploads and GL calls (the driver's share included), before any wait
};

class Renderer {
public:
    [[nodiscard]] static Result<Renderer> CreateHeadless(int width, int height,
                                                         GlFlavour preferred = GlFlavour::Desktop);
    // `size` is the off-screen frame size; a context with a drawable size (a window's) overrides it every frame.
    [[nodiscard]] static Result<Renderer> Create(std::shared_ptr<GlContext> context, glm::ivec2 size);
    ~Renderer();
    Renderer(Renderer &&) noexcept;
    Renderer &operator=(Renderer &&) noexcept;

    // `coarse` and `tiny`, if given, stand in wherever the mesh looks small on screen (the frame's DetailSettings).
    MeshId AddMesh(const MeshData &mesh, const MeshData &coarse = {}, const MeshData &tiny = {});
    // Bakes pictures of `mesh` from around it, so ImpostorItems of it can stand in for it where it looks small.
    // Fails (the mesh is then only a mesh) where the GL layer cannot make the atlas, or the atlas is full.
    [[nodiscard]] Result<void> AddImpostor(MeshId mesh);
    bool HasImpostor(MeshId mesh) const;
    void Render(const FrameDescription &frame);
    // Off-screen frame size. A window-backed renderer follows its window and ignores this.
    void Resize(int width, int height);
    // Blocks until the GPU has finished the frame (benchmarks: separates CPU time from the wait).
    void WaitForGpu();

    glm::ivec2 FrameSize() const;
    GlFlavour Flavour() const;
    const FrameStats &Stats() const;
    // The last frame's pixel, origin bottom-left.
    [[nodiscard]] Result<glm::u8vec4> ReadPixel(int x, int y) const;
    [[nodiscard]] Result<void> WritePng(const std::string &path) const;

private:
    struct State;
    explicit Renderer(std::unique_ptr<State> state);

    std::unique_ptr<State> _state;
};

} // namespace platform
