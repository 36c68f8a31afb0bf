/*
 * Stores each line's points and each text's characters in one shared pool per kind, and gives the
 * item only its start and length, which stay right as the pool grows and mean nothing once Clear
 * has emptied it.
 */
#include "platform/gl/FrameDescription.h"

namespace platform {

void FrameDescription::Clear() {
    meshes.clear();
    impostors.clear();
    shadows.clear();
    particles.clear();
    lines.clear();
    linePoints.clear();
    worldQuads.clear();
    ui.clear();
    uiText.clear();
}

void FrameDescription::AddLine(std::span<const glm::vec3> points, float width, glm::vec4 colour) {
    if (points.size() < 2)
        return;
    // The start is the pool's size before the points go in: with 5 points stored, a line of 3 gets
    // firstPoint 5 and pointCount 3.
    lines.push_back(
        {static_cast<std::uint32_t>(linePoints.size()), static_cast<std::uint32_t>(points.size()), width, colour});
    linePoints.insert(linePoints.end(), points.begin(), points.end());
}

void FrameDescription::AddText(std::string_view text, const UiItem &style) {
    UiItem &item = ui.emplace_back(style);
    item.shape = UiShape::Text;
    item.textStart = static_cast<std::uint32_t>(uiText.size());
    item.textLength = static_cast<std::uint32_t>(text.size());
    uiText.append(text);
}

std::string_view FrameDescription::TextOf(const UiItem &item) const {
    // substr throws on a start past the end, so such an item reads as empty; a length running over
    // the end is simply cut.
    if (item.textStart > uiText.size())
        return {};
    return std::string_view(uiText).substr(item.textStart, item.textLength);
}

} // namespace platform
