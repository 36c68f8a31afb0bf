#pragma once
// Turns the frame's screen UI list into one vertex list (four vertices per quad). Shapes are cut out in the fragment
// shader from each quad's local coordinates, so one vertex format serves them all; quads that follow each other and
// need the same fragment program form a run, one draw each, in list order.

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

// Plain rects; rounded rects, circles, rings and fills; icons; text.
enum class UiProgram : std::uint8_t { Solid, Shape, Icon, Text };
inline constexpr std::size_t kUiPrograms = 4;

struct UiRun {
    std::uint32_t firstQuad = 0;
    std::uint32_t quadCount = 0;
    UiProgram program = UiProgram::Solid;
};

class UiBatcher {
public:
    // `font` may be null (no font found): texts are then skipped.
    void Build(const FrameDescription &frame, const FontAtlas *font);
    std::span<const UiVertex> Vertices() const { return _vertices; }
    std::uint32_t QuadCount() const { return static_cast<std::uint32_t>(_vertices.size() / 4); }
    std::span<const UiRun> Runs() const { return _runs; }

private:
    void AddShape(const UiItem &item);
    void AddText(const FrameDescription &frame, const UiItem &item, const FontAtlas &font);
    // Counts the quads added since the last call into a run of `program`.
    void CloseRun(UiProgram program);

    std::vector<UiVertex> _vertices;
    std::vector<UiRun> _runs;
    std::uint32_t _runQuads = 0; // quads already in runs
};

glm::u8vec4 ToBytes(glm::vec4 colour);

} // namespace platform
