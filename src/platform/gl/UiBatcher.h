#pragma once
// Turns the frame's screen UI list into one vertex list (four vertices per quad), drawn in one call. Shapes are
// cut out in the fragment shader from each quad's local coordinates, so one vertex format serves them all.

#include "platform/gl/FontAtlas.h"
#include "platform/gl/FrameDescription.h"

#include <cstdint>
#include <glm/gtc/type_precision.hpp>
#include <span>
#include <vector>

namespace platform {

struct UiVertex {
    glm::vec2 position; // pixels
    glm::vec2 uv;
    glm::vec2 local;    // pixels from the rect's centre, before rotation
    glm::vec2 halfSize; // of the rect, pixels
    glm::vec4 params;   // x: shape; y: corner radius or the text's outer edge; z: ring thickness or field units
                        // per pixel; w: fill
    glm::u8vec4 colour;
    glm::u8vec4 effectColour;
};

class UiBatcher {
public:
    // `font` may be null (no font found): texts are then skipped.
    void Build(const FrameDescription &frame, const FontAtlas *font);
    std::span<const UiVertex> Vertices() const { return _vertices; }
    std::uint32_t QuadCount() const { return static_cast<std::uint32_t>(_vertices.size() / 4); }

private:
    void AddShape(const UiItem &item);
    void AddText(const FrameDescription &frame, const UiItem &item, const FontAtlas &font);

    std::vector<UiVertex> _vertices;
};

glm::u8vec4 ToBytes(glm::vec4 colour);

} // namespace platform
