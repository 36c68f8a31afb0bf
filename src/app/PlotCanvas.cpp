/*
 * Draws into a plain array of RGB bytes, three to a pixel, row after row from the top and white to
 * begin with. Boxes, lines and glyphs all end in Blend, the one place that writes pixels and clips
 * to the image, so the shapes may run over the edges. Text needs LoadFont to have succeeded first;
 * without a font it draws nothing and measures 0. WritePng hands the array to stb as it stands and
 * can be called at any point.
 */
#include "app/PlotCanvas.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <stb/stb_image_write.h>
#include <stb/stb_truetype.h>

using platform::Error;
using platform::Result;
using platform::Success;

namespace {

// The font's tables are read again for each text: a chart draws a few dozen, and the bytes stay the only state.
bool OpenFont(const std::vector<unsigned char> &bytes, stbtt_fontinfo &info) {
    // The font info keeps pointers into bytes, so the vector has to outlive it and stay unchanged
    // while it is used.
    return !bytes.empty() && stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0)) != 0;
}

} // namespace

PlotCanvas::PlotCanvas(int width, int height)
    : _width(width), _height(height), _pixels(static_cast<std::size_t>(width) * height * 3, 255) {}

Result<void> PlotCanvas::LoadFont(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    stbtt_fontinfo info{};
    // A file that could not be opened is neither good nor at its end.
    if (!file.good() && !file.eof())
        return Error{path + ": the font cannot be read"};
    if (!OpenFont(bytes, info))
        return Error{path + ": not a TrueType font"};
    // Replaced only once the new bytes have opened as a font, so a failed load keeps the one
    // before.
    _font = std::move(bytes);
    return Success();
}

// Mixes the colour into a pixel by coverage: black at 0.25 over white gives 255 - 63.75, rounded
// to 191.
void PlotCanvas::Blend(int x, int y, PlotColour colour, float coverage) {
    if (x < 0 || y < 0 || x >= _width || y >= _height || coverage <= 0.0f)
        return;
    std::uint8_t *p = &_pixels[(static_cast<std::size_t>(y) * _width + x) * 3];
    const float a = std::min(coverage, 1.0f);
    p[0] = static_cast<std::uint8_t>(std::lround(p[0] + (colour.r - p[0]) * a));
    p[1] = static_cast<std::uint8_t>(std::lround(p[1] + (colour.g - p[1]) * a));
    p[2] = static_cast<std::uint8_t>(std::lround(p[2] + (colour.b - p[2]) * a));
}

// Right and bottom are not included: 10 to 12 fills columns 10 and 11.
void PlotCanvas::FillBox(int left, int top, int right, int bottom, PlotColour colour) {
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            Blend(x, y, colour, 1.0f);
}

void PlotCanvas::Line(float x0, float y0, float x1, float y1, PlotColour colour, int thickness) {
    // At least one step per pixel along the longer axis, so the line has no gaps; the 1 added also
    // keeps a zero-length line from dividing by zero. From (0, 0) to (10, 4) it takes 11 steps.
    const int steps = static_cast<int>(std::ceil(std::max(std::abs(x1 - x0), std::abs(y1 - y0)))) + 1;
    for (int k = 0; k <= steps; ++k) {
        const float t = static_cast<float>(k) / static_cast<float>(steps);
        const int x = static_cast<int>(std::lround(x0 + (x1 - x0) * t));
        const int y = static_cast<int>(std::lround(y0 + (y1 - y0) * t));
        for (int dy = 0; dy < thickness; ++dy)
            for (int dx = 0; dx < thickness; ++dx)
                Blend(x + dx - thickness / 2, y + dy - thickness / 2, colour, 1.0f);
    }
}

void PlotCanvas::DashedLine(float x0, float y0, float x1, float y1, PlotColour colour, int dash) {
    const float length = std::hypot(x1 - x0, y1 - y0);
    // Both are needed: the length divides below, and a dash of 0 would never move the loop on.
    if (length <= 0.0f || dash <= 0)
        return;
    // A dash and an equal gap each turn. With dash 6 and length 15 it draws 0..6 and 12..15, the
    // last one cut at the end.
    for (float at = 0.0f; at < length; at += 2.0f * static_cast<float>(dash)) {
        const float end = std::min(length, at + static_cast<float>(dash));
        Line(x0 + (x1 - x0) * at / length, y0 + (y1 - y0) * at / length, x0 + (x1 - x0) * end / length,
             y0 + (y1 - y0) * end / length, colour, 2);
    }
}

// Adds up the same advances and kerning as Text, which relies on that to centre and right-align.
// Each byte is taken as one code point.
float PlotCanvas::TextWidth(std::string_view text, float pixels) const {
    stbtt_fontinfo info{};
    if (!OpenFont(_font, info))
        return 0.0f;
    const float scale = stbtt_ScaleForPixelHeight(&info, pixels);
    float width = 0.0f;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, static_cast<unsigned char>(text[i]), &advance, &bearing);
        width += static_cast<float>(advance) * scale;
        if (i + 1 < text.size())
            width += scale * static_cast<float>(stbtt_GetCodepointKernAdvance(
                                 &info, static_cast<unsigned char>(text[i]), static_cast<unsigned char>(text[i + 1])));
    }
    return width;
}

void PlotCanvas::Text(float x, float y, std::string_view text, float pixels, PlotColour colour, Align align) {
    stbtt_fontinfo info{};
    if (!OpenFont(_font, info))
        return;
    const float scale = stbtt_ScaleForPixelHeight(&info, pixels);
    if (align != Align::Left) {
        const float width = TextWidth(text, pixels);
        x -= align == Align::Centre ? width * 0.5f : width;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int codepoint = static_cast<unsigned char>(text[i]);
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        // The box is relative to the pen on the baseline with y down, so y0 is usually negative:
        // -9 with the baseline at 50 starts at row 41.
        stbtt_GetCodepointBitmapBox(&info, codepoint, scale, scale, &x0, &y0, &x1, &y1);
        const int w = x1 - x0, h = y1 - y0;
        // A space has an empty box; it draws nothing but still moves the pen below.
        if (w > 0 && h > 0) {
            _glyph.assign(static_cast<std::size_t>(w) * h, 0);
            stbtt_MakeCodepointBitmap(&info, _glyph.data(), w, h, w, scale, scale, codepoint);
            // Only the glyph's place is rounded. The pen x stays a fraction, so rounding does not
            // add up along the text.
            const int left = static_cast<int>(std::lround(x)) + x0;
            const int top = static_cast<int>(std::lround(y)) + y0;
            for (int row = 0; row < h; ++row)
                for (int column = 0; column < w; ++column)
                    Blend(left + column, top + row, colour,
                          static_cast<float>(_glyph[static_cast<std::size_t>(row) * w + column]) / 255.0f);
        }
        int advance = 0, bearing = 0;
        stbtt_GetCodepointHMetrics(&info, codepoint, &advance, &bearing);
        x += static_cast<float>(advance) * scale;
        if (i + 1 < text.size())
            x += scale * static_cast<float>(
                             stbtt_GetCodepointKernAdvance(&info, codepoint, static_cast<unsigned char>(text[i + 1])));
    }
}

Result<void> PlotCanvas::WritePng(const std::string &path) const {
    if (!stbi_write_png(path.c_str(), _width, _height, 3, _pixels.data(), _width * 3))
        return Error{path + ": cannot write the image"};
    return Success();
}
