#pragma once
// What one frame shows, as plain data. The engine fills it each frame and hands it to Renderer::Render.
// It owns reusable lists: Clear() empties them but keeps their capacity, so a steady frame allocates nothing.
// World: left-handed, +x right, +y up, +z forward. Screen UI: pixels, origin bottom-left, y up.

#include "platform/gl/IconAtlas.h"
#include "platform/gl/MeshId.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct ViewCamera {
    glm::vec3 position{0.0f, 10.0f, -10.0f};
    glm::vec3 target{0.0f};
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    float verticalFovDegrees = 60.0f;
    float nearPlane = 0.1f;
    float farPlane = 300.0f;
};

struct Lighting {
    glm::vec3 lightDirection{0.3f, -1.0f, 0.5f}; // the way the light travels; need not be unit length
    glm::vec3 lightColour{0.75f};
    glm::vec3 ambientColour{0.4f};
    glm::vec3 fogColour{0.55f, 0.65f, 0.8f};
    float fogStart = 40.0f;
    float fogEnd = 120.0f; // at or below fogStart: no fog
};

// A vertical gradient behind everything; the same colour twice is a plain clear colour.
struct Sky {
    glm::vec3 topColour{0.55f, 0.65f, 0.8f};
    glm::vec3 bottomColour{0.55f, 0.65f, 0.8f};
};

// How far the renderer may simplify what looks small. An item whose bounding sphere's radius on screen is under
// coarseBelowPixels (tinyBelowPixels) draws its mesh's coarse (tiny) level, where the mesh has one. While the frame's
// triangles at those sizes would pass triangleBudget, the sizes grow a quarter octave at a time (up to 16 times) until
// it fits, so a big crowd draws more of itself coarse and a small one keeps every detail. The tiny size grows no
// further than budgetTinyBelowPixels, or with that 0 the coarse size as given: nothing that looks big draws tiny.
// A body that draws tiny and looks smaller than impostorBelowPixels draws as its impostor, where it has one.
struct DetailSettings {
    float coarseBelowPixels = 24.0f;
    float tinyBelowPixels = 8.0f;
    int triangleBudget = 0; // 0: no budget, the sizes stay as given
    float budgetTinyBelowPixels = 0.0f;
    float impostorBelowPixels = 0.0f; // 0: no impostors
};

// Items whose colour alpha is below 1 are drawn after the opaque ones, blended, farthest first.
struct MeshItem {
    MeshId mesh;
    glm::mat4 model{1.0f};
    glm::vec4 colour{1.0f};
    glm::vec3 emissive{0.0f};
    bool unlit = false;
    // Drawn at this level of detail (0 full, 1 coarse, 2 tiny) or a plainer one, where the mesh has it: what leaves
    // out the trimmings of a tiny body (its shadow) makes sure the body is drawn tiny too.
    std::uint8_t leastDetail = 0;
};

// A mesh drawn as a camera-facing picture of itself (Renderer::AddImpostor), coloured as a lit MeshItem would be: the
// baked vertices that take the item's colour take `colour` and `emissive` here too. Opaque and lit only.
struct ImpostorItem {
    MeshId mesh;
    glm::mat4 model{1.0f};
    glm::vec4 colour{1.0f};
    glm::vec3 emissive{0.0f};
};

// A soft dark disc on the ground (y of `position`) under a character.
struct BlobShadow {
    glm::vec3 position{0.0f};
    float radius = 0.5f;
    float opacity = 0.5f;
};

enum class ParticleBlend : std::uint8_t { Alpha, Additive };

// A soft round camera-facing sprite; `size` is its diameter in world units.
struct Particle {
    glm::vec3 position{0.0f};
    float size = 0.2f;
    glm::vec4 colour{1.0f};
    ParticleBlend blend = ParticleBlend::Alpha;
};

// A camera-facing ribbon through linePoints[firstPoint, firstPoint + pointCount). Use AddLine.
struct LineItem {
    std::uint32_t firstPoint = 0;
    std::uint32_t pointCount = 0;
    float width = 0.1f; // world units
    glm::vec4 colour{1.0f};
};

enum class WorldQuadSizing : std::uint8_t { World, Pixels };

// A screen-aligned quad centred at a world position, such as a health bar: `colour` fills the whole quad, then
// `fillColour` covers its left `fill` part (0 to 1).
struct WorldQuad {
    glm::vec3 position{0.0f};
    glm::vec2 size{1.0f, 0.15f};
    WorldQuadSizing sizing = WorldQuadSizing::World;
    glm::vec4 colour{0.0f, 0.0f, 0.0f, 0.6f};
    glm::vec4 fillColour{1.0f};
    float fill = 0.0f;
};

enum class UiShape : std::uint8_t {
    Solid,
    RoundedRect,    // cornerRadius
    Circle,         // the largest circle inside the rect
    Ring,           // thickness
    RadialFill,     // a disc filled `fill` of the way round, clockwise from the top
    HorizontalFill, // the left `fill` part of the rect, rounded by cornerRadius
    Icon,           // `icon` from the icon atlas, tinted by colour
    Text,           // uiText[textStart, textStart + textLength); use AddText
};

enum class TextAlign : std::uint8_t { Left, Centre, Right };
enum class FontWeight : std::uint8_t { Regular, Bold };
enum class TextEffect : std::uint8_t { None, Outline, Shadow };

// One screen UI primitive; drawn in list order, later on top. Rotation is about the centre, anticlockwise, and
// applies to every shape but text.
struct UiItem {
    UiShape shape = UiShape::Solid;
    glm::vec2 position{0.0f}; // bottom-left corner, pixels
    glm::vec2 size{0.0f};
    glm::vec4 colour{1.0f};
    float cornerRadius = 0.0f;
    float thickness = 4.0f;
    float fill = 1.0f;
    float rotationDegrees = 0.0f;
    IconId icon;
    // Text: laid out in the rect, centred vertically; lines break at '\n'.
    std::uint32_t textStart = 0;
    std::uint32_t textLength = 0;
    float fontPixels = 24.0f;
    FontWeight weight = FontWeight::Regular;
    TextAlign align = TextAlign::Left;
    TextEffect effect = TextEffect::None;
    glm::vec4 effectColour{0.0f, 0.0f, 0.0f, 1.0f};
    float effectPixels = 2.0f; // outline width, or shadow offset
};

struct FrameDescription {
    ViewCamera camera;
    Lighting lighting;
    Sky sky;
    DetailSettings detail;
    std::vector<MeshItem> meshes;
    std::vector<ImpostorItem> impostors;
    std::vector<BlobShadow> shadows;
    std::vector<Particle> particles;
    std::vector<LineItem> lines;
    std::vector<glm::vec3> linePoints;
    std::vector<WorldQuad> worldQuads;
    std::vector<UiItem> ui;
    std::string uiText; // the characters of every UI text, back to back (UTF-8)

    // Empties every list, keeping capacity; camera, lighting, sky and detail stay as they were.
    void Clear();
    void AddLine(std::span<const glm::vec3> points, float width, glm::vec4 colour);
    // `style` gives the rect, colour and font settings; its shape and text range are set here.
    void AddText(std::string_view text, const UiItem &style);
    std::string_view TextOf(const UiItem &item) const;
};

} // namespace platform
