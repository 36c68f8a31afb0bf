/*
 * Walks the frame's UI items in list order, writes four vertices per quad and groups the quads
 * into runs by fragment program. AddShape or AddText appends an item's vertices first; CloseRun
 * then counts what was added since the run before, so it has to follow each append. A shape's
 * rotation is applied to its positions here, while its unrotated local coordinates travel along in
 * the vertex.
 */
#include "platform/gl/UiBatcher.h"

#include <algorithm>
#include <cmath>
#include <glm/trigonometric.hpp>

namespace platform {

glm::u8vec4 ToBytes(glm::vec4 colour) {
    // Adding a half makes the truncating conversion round to nearest: 0.5 gives 128.0 and so 128,
    // while 1.0 gives 255.5 and still fits as 255.
    const glm::vec4 scaled = glm::clamp(colour, 0.0f, 1.0f) * 255.0f + 0.5f;
    return glm::u8vec4(scaled);
}

void UiBatcher::Build(const FrameDescription &frame, const FontAtlas *font) {
    _vertices.clear();
    _runs.clear();
    _runQuads = 0;
    for (const UiItem &item : frame.ui) {
        if (item.shape == UiShape::Text) {
            if (font != nullptr) {
                AddText(frame, item, *font);
                CloseRun(UiProgram::Text);
            }
        } else if (item.size.x > 0.0f && item.size.y > 0.0f) {
            AddShape(item);
            CloseRun(item.shape == UiShape::Solid  ? UiProgram::Solid
                     : item.shape == UiShape::Icon ? UiProgram::Icon
                                                   : UiProgram::Shape);
        }
    }
}

void UiBatcher::CloseRun(UiProgram program) {
    const std::uint32_t added = QuadCount() - _runQuads;
    if (added == 0)
        return;
    // Two solid rects and then a text of five glyphs give the runs (0, 2, Solid) and (2, 5, Text).
    // Only neighbours merge, because joining quads across another program would change what covers
    // what.
    if (_runs.empty() || _runs.back().program != program)
        _runs.push_back({_runQuads, 0, program});
    _runs.back().quadCount += added;
    _runQuads = QuadCount();
}

void UiBatcher::AddShape(const UiItem &item) {
    const glm::vec2 half = 0.5f * item.size;
    const glm::vec2 centre = item.position + half;
    // Shapes with soft edges get a pixel of room around them for their anti-aliased rim.
    const bool softEdge = item.shape != UiShape::Solid && item.shape != UiShape::Icon;
    // A 20 by 10 circle or rounded rect gets corners at 11 and 6 from its centre, but halfSize
    // stays (10, 5), so the local coordinates run past the true edge.
    const glm::vec2 reach = half + (softEdge ? 1.0f : 0.0f);
    const float radians = glm::radians(item.rotationDegrees);
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    const glm::vec4 uvRect = item.shape == UiShape::Icon ? IconUvRect(item.icon) : glm::vec4(0.0f, 0.0f, 1.0f, 1.0f);
    const glm::vec4 params(static_cast<float>(item.shape), item.cornerRadius,
                           item.shape == UiShape::Ring ? item.thickness : 0.0f, std::clamp(item.fill, 0.0f, 1.0f));
    const glm::u8vec4 colour = ToBytes(item.colour);
    const glm::vec2 corners[4] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (const glm::vec2 corner : corners) {
        const glm::vec2 local = corner * reach;
        const glm::vec2 turned(c * local.x - s * local.y, s * local.x + c * local.y);
        const glm::vec2 along = 0.5f + 0.5f * corner;
        _vertices.push_back({centre + turned,
                             {glm::mix(uvRect.x, uvRect.z, along.x), glm::mix(uvRect.y, uvRect.w, along.y)},
                             local,
                             half,
                             params,
                             colour,
                             colour});
    }
}

void UiBatcher::AddText(const FrameDescription &frame, const UiItem &item, const FontAtlas &font) {
    const std::string_view text = frame.TextOf(item);
    const float unitsPerPixel = font.FieldUnitsPerPixel(item.fontPixels);
    // Makes the callback that turns each laid-out glyph into a quad. Params and colours are worked
    // out once per pass and captured by value, as they are locals of a call that has already
    // returned.
    auto emitWith = [&](glm::vec4 colour, glm::vec4 effectColour, float outerEdge) {
        const glm::vec4 params(static_cast<float>(UiShape::Text), outerEdge, unitsPerPixel, 1.0f);
        const glm::u8vec4 fillBytes = ToBytes(colour);
        const glm::u8vec4 effectBytes = ToBytes(effectColour);
        return [=, this](const GlyphQuad &quad) {
            const glm::vec2 positions[4] = {quad.low, {quad.high.x, quad.low.y}, quad.high, {quad.low.x, quad.high.y}};
            const glm::vec2 uvs[4] = {
                {quad.uv.x, quad.uv.y}, {quad.uv.z, quad.uv.y}, {quad.uv.z, quad.uv.w}, {quad.uv.x, quad.uv.w}};
            for (int i = 0; i < 4; ++i)
                _vertices.push_back(
                    {positions[i], uvs[i], glm::vec2(0.0f), glm::vec2(0.0f), params, fillBytes, effectBytes});
        };
    };
    constexpr float kEdge = 0.5f;
    if (item.effect == TextEffect::Shadow) {
        const glm::vec2 offset(item.effectPixels, -item.effectPixels);
        // The shadow pass comes before the main one, so the glyphs are drawn over their shadow.
        font.Layout(text, item, offset, emitWith(item.effectColour, item.effectColour, kEdge));
    }
    // The outline is the field's band just outside the glyph's edge; the field only reaches so far.
    const float outerEdge =
        item.effect == TextEffect::Outline ? std::max(0.05f, kEdge - item.effectPixels * unitsPerPixel) : kEdge;
    // At 0.1 field units per pixel, a 2 pixel outline moves the outer edge from 0.5 to 0.3; 6
    // pixels would give -0.1 and is held at 0.05.
    font.Layout(text, item, glm::vec2(0.0f), emitWith(item.colour, item.effectColour, outerEdge));
}

} // namespace platform
