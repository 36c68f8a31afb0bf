#pragma once
// DejaVu Sans (regular and bold) baked once into one signed-distance atlas, so one texture serves every size
// and gives outlines for free. Layout follows the font's advances and kerning.

#include "platform/core/Result.h"
#include "platform/gl/FrameDescription.h"

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr const char *kRegularFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline constexpr const char *kBoldFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// One glyph as laid out: a quad in pixels (origin bottom-left) and its atlas coordinates.
struct GlyphQuad {
    glm::vec2 low;
    glm::vec2 high;
    glm::vec4 uv; // u0, v0, u1, v1
};

class FontAtlas {
public:
    // Built on first use and kept for the process; fails when the font files are missing.
    [[nodiscard]] static Result<const FontAtlas *> Shared();

    int Width() const { return _width; }
    int Height() const { return _height; }
    const std::vector<std::uint8_t> &Pixels() const { return _pixels; } // one byte per texel, first row at the bottom

    // Width of the widest line and height of all lines, in pixels.
    glm::vec2 MeasureText(std::string_view text, float pixels, FontWeight weight) const;
    // Calls `emit(GlyphQuad)` for every visible glyph of the text laid out in the item's rect.
    template <typename Emit> void Layout(std::string_view text, const UiItem &item, glm::vec2 offset, Emit emit) const;
    // How far, in distance-field units (0..1), one screen pixel reaches at this text size.
    float FieldUnitsPerPixel(float pixels) const;

    struct Glyph {
        float advance = 0.0f; // baked pixels
        glm::vec2 low{0.0f};  // quad corners relative to the pen on the baseline, baked pixels, y up
        glm::vec2 high{0.0f};
        glm::vec4 uv{0.0f};
        bool visible = false;
    };
    struct Face;

    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas &) = delete;
    FontAtlas &operator=(const FontAtlas &) = delete;

private:
    static constexpr float kBakePixels = 40.0f;
    struct Metrics {
        float ascent = 0.0f;  // baked pixels above the baseline
        float descent = 0.0f; // below it, negative
        float lineGap = 0.0f;
    };
    const Metrics &MetricsOf(FontWeight weight) const;
    const Glyph &FindGlyph(FontWeight weight, std::uint32_t codepoint) const;
    float Kerning(FontWeight weight, std::uint32_t left, std::uint32_t right) const;
    float LineWidth(std::string_view line, FontWeight weight) const;
    [[nodiscard]] Result<void> Bake();

    std::array<std::unique_ptr<Face>, 2> _faces;
    int _width = 0;
    int _height = 0;
    std::vector<std::uint8_t> _pixels;
};

// The size of a text as the renderer would lay it out; (0, 0) when the font cannot be loaded.
glm::vec2 MeasureText(std::string_view text, float pixels, FontWeight weight = FontWeight::Regular);

// Reads one UTF-8 sequence at `at`, moving past it; bad bytes read as '?'.
std::uint32_t NextCodepoint(std::string_view text, std::size_t &at);

template <typename Emit>
void FontAtlas::Layout(std::string_view text, const UiItem &item, glm::vec2 offset, Emit emit) const {
    const float scale = item.fontPixels / kBakePixels;
    const Metrics &metrics = MetricsOf(item.weight);
    const float lineHeight = (metrics.ascent - metrics.descent + metrics.lineGap) * scale;
    int lineCount = 1;
    for (char c : text)
        lineCount += c == '\n' ? 1 : 0;
    // The block of lines is centred in the rect, each line's gap split above and below it.
    const float blockTop = item.position.y + 0.5f * (item.size.y + lineHeight * static_cast<float>(lineCount));
    float baseline = blockTop - (0.5f * metrics.lineGap + metrics.ascent) * scale;
    std::size_t lineStart = 0;
    while (lineStart <= text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
        const float width = LineWidth(line, item.weight) * scale;
        float penX = item.position.x;
        if (item.align == TextAlign::Centre)
            penX += 0.5f * (item.size.x - width);
        else if (item.align == TextAlign::Right)
            penX += item.size.x - width;
        std::uint32_t previous = 0;
        for (std::size_t at = 0; at < line.size();) {
            const std::uint32_t codepoint = NextCodepoint(line, at);
            if (previous != 0)
                penX += Kerning(item.weight, previous, codepoint) * scale;
            const Glyph &glyph = FindGlyph(item.weight, codepoint);
            if (glyph.visible) {
                const glm::vec2 pen(penX, baseline);
                emit(GlyphQuad{pen + glyph.low * scale + offset, pen + glyph.high * scale + offset, glyph.uv});
            }
            penX += glyph.advance * scale;
            previous = codepoint;
        }
        baseline -= lineHeight;
        lineStart = lineEnd + 1;
    }
}

} // namespace platform
