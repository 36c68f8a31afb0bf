#pragma once
// An RGB image in memory to draw charts on: lines, boxes and text in DejaVu Sans (the game's own font), written
// out as PNG. Pixels count from the top-left corner; what falls outside the image is dropped.

#include "platform/core/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PlotColour {
    std::uint8_t r, g, b;
};

class PlotCanvas {
public:
    enum class Align { Left, Centre, Right };

    PlotCanvas(int width, int height);

    // Fails when the font file is missing or is not a TrueType font.
    [[nodiscard]] platform::Result<void> LoadFont(const std::string &path);

    int Width() const { return _width; }
    int Height() const { return _height; }
    void FillBox(int left, int top, int right, int bottom, PlotColour colour);
    void Line(float x0, float y0, float x1, float y1, PlotColour colour, int thickness = 1);
    void DashedLine(float x0, float y0, float x1, float y1, PlotColour colour, int dash = 6);
    // Text with its baseline at y, anchored at x as align says; nothing without a font.
    void Text(float x, float y, std::string_view text, float pixels, PlotColour colour, Align align = Align::Left);
    float TextWidth(std::string_view text, float pixels) const;

    [[nodiscard]] platform::Result<void> WritePng(const std::string &path) const;

private:
    void Blend(int x, int y, PlotColour colour, float coverage);

    int _width;
    int _height;
    std::vector<std::uint8_t> _pixels;
    std::vector<unsigned char> _font;
    std::vector<unsigned char> _glyph;
};
