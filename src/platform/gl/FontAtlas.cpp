/*
 * Bakes a regular and a bold font into one texture of signed distance fields, then answers layout
 * questions from the result. The first call of Shared runs Bake, which reads each font, renders
 * its glyphs, packs the bitmaps onto shelves and writes each glyph's box and texture rectangle.
 * Lookups, kerning and line widths work in baked pixels; MeasureText scales them to the size asked
 * for. Text is decoded from UTF-8 one codepoint at a time, and codepoints without a usable glyph
 * are drawn and measured as '?'.
 */
#include "platform/gl/FontAtlas.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cstdio>
#include <stb/stb_truetype.h>
#include <string>

namespace platform {
namespace {

// Distance-field settings: `kPadding` baked pixels of reach on each side of an edge, the edge itself at 128.
constexpr int kPadding = 6;
constexpr unsigned char kEdgeValue = 128;
// Field change per baked pixel: 128 / 6 is about 21.3, so the value falls from 128 on the edge to
// 0 just as the padding ends, 6 pixels outside.
constexpr float kDistanceScale = static_cast<float>(kEdgeValue) / kPadding;
constexpr int kAtlasWidth = 1024;

// Printable ASCII and Latin-1, plus a few signs game texts use.
constexpr std::uint32_t kFirstDirect = 32;
constexpr std::uint32_t kDirectCount = 256 - kFirstDirect;
constexpr std::array<std::uint32_t, 5> kExtraCodepoints{0x2022, 0x2026, 0x20AC, 0x2190, 0x2192}; // • … € ← →

// Owns one bitmap that stb allocated, so it has to go back through stb's own free function. The
// offsets run from the glyph's origin to the bitmap's top-left corner, with y down.
struct SdfBitmap {
    struct Free {
        void operator()(unsigned char *bitmap) const { stbtt_FreeSDF(bitmap, nullptr); }
    };
    std::unique_ptr<unsigned char, Free> pixels;
    int width = 0;
    int height = 0;
    int xOffset = 0;
    int yOffset = 0;
};

Result<std::vector<unsigned char>> ReadFile(const char *path) {
    struct Close {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Close> file(std::fopen(path, "rb"));
    if (!file)
        return Error{std::string("cannot open the font ") + path + " (install fonts-dejavu-core)"};
    std::vector<unsigned char> bytes;
    unsigned char chunk[65536];
    std::size_t read = 0;
    while ((read = std::fread(chunk, 1, sizeof chunk, file.get())) > 0)
        bytes.insert(bytes.end(), chunk, chunk + read);
    return bytes;
}

} // namespace

// One font weight. `info` points into `bytes` and Kerning still reads it after the bake, so the
// file's bytes must live as long as the face and stay unchanged.
struct FontAtlas::Face {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    float scale = 0.0f; // font units to baked pixels
    Metrics metrics;
    std::array<Glyph, kDirectCount> direct{};
    std::array<Glyph, kExtraCodepoints.size()> extra{};
};

// Defined here, where Face is a complete type, because destroying the faces needs its destructor.
FontAtlas::FontAtlas() = default;
FontAtlas::~FontAtlas() = default;

// Both statics are set up once, on the first call. A failed bake is kept too: later calls return
// the same fault without trying again.
Result<const FontAtlas *> FontAtlas::Shared() {
    static FontAtlas atlas;
    static Result<void> baked = atlas.Bake();
    if (!baked)
        return baked.Fault();
    return &atlas;
}

Result<void> FontAtlas::Bake() {
    // The position in this list becomes the index into `_faces`, which lookups get by casting a
    // FontWeight, so the order must match that enum's values.
    const std::array<const char *, 2> paths{kRegularFontPath, kBoldFontPath};
    // The glyph pointers lead into the heap-allocated faces, so they stay valid when a face's
    // owner moves into `_faces` and when this list is sorted.
    std::vector<std::pair<Glyph *, SdfBitmap>> bitmaps;
    for (std::size_t weight = 0; weight < paths.size(); ++weight) {
        auto bytes = ReadFile(paths[weight]);
        if (!bytes)
            return bytes.Fault();
        auto face = std::make_unique<Face>();
        face->bytes = std::move(bytes.Value());
        if (stbtt_InitFont(&face->info, face->bytes.data(), stbtt_GetFontOffsetForIndex(face->bytes.data(), 0)) == 0)
            return Error{std::string("the font ") + paths[weight] + " is not a TrueType font stb_truetype can read"};
        face->scale = stbtt_ScaleForPixelHeight(&face->info, kBakePixels);
        int ascent = 0;
        int descent = 0;
        int lineGap = 0;
        stbtt_GetFontVMetrics(&face->info, &ascent, &descent, &lineGap);
        face->metrics = {static_cast<float>(ascent) * face->scale, static_cast<float>(descent) * face->scale,
                         static_cast<float>(lineGap) * face->scale};
        auto bake = [&](Glyph &glyph, std::uint32_t codepoint) {
            const int index = stbtt_FindGlyphIndex(&face->info, static_cast<int>(codepoint));
            if (index == 0 && codepoint != ' ')
                return; // left as not visible, with no advance: FindGlyph falls back to '?'
            int advance = 0;
            int bearing = 0;
            stbtt_GetGlyphHMetrics(&face->info, index, &advance, &bearing);
            // Set before the bitmap is asked for, so a space keeps its advance although it draws
            // nothing.
            glyph.advance = static_cast<float>(advance) * face->scale;
            SdfBitmap sdf;
            sdf.pixels.reset(stbtt_GetGlyphSDF(&face->info, face->scale, index, kPadding, kEdgeValue, kDistanceScale,
                                               &sdf.width, &sdf.height, &sdf.xOffset, &sdf.yOffset));
            if (!sdf.pixels)
                return; // blank glyphs such as the space have no bitmap
            glyph.visible = true;
            bitmaps.emplace_back(&glyph, std::move(sdf));
        };
        for (std::uint32_t i = 0; i < kDirectCount; ++i)
            bake(face->direct[i], kFirstDirect + i);
        for (std::size_t i = 0; i < kExtraCodepoints.size(); ++i)
            bake(face->extra[i], kExtraCodepoints[i]);
        _faces[weight] = std::move(face);
    }

    // Shelf packing, tallest first, with a texel of space between glyphs.
    std::sort(bitmaps.begin(), bitmaps.end(),
              [](const auto &a, const auto &b) { return a.second.height > b.second.height; });
    int x = 0;
    int y = 0;
    int shelfHeight = 0;
    std::vector<glm::ivec2> places;
    places.reserve(bitmaps.size());
    for (const auto &[glyph, sdf] : bitmaps) {
        // The extra 1 is the gap texel. At x = 990 a glyph 40 wide would need 1031 of the 1024
        // texels, so it opens a new shelf at x = 0.
        if (x + sdf.width + 1 > kAtlasWidth) {
            x = 0;
            y += shelfHeight + 1;
            shelfHeight = 0;
        }
        places.emplace_back(x, y);
        x += sdf.width + 1;
        shelfHeight = std::max(shelfHeight, sdf.height);
    }
    _width = kAtlasWidth;
    _height = 1;
    // Doubles to the next power of two that holds the last shelf and its gap: y = 300 with a shelf
    // 70 high needs 371 rows and gets 512.
    while (_height < y + shelfHeight + 1)
        _height *= 2;
    // Zero is the field's value farthest outside an edge, so gaps and unused rows read as empty.
    _pixels.assign(static_cast<std::size_t>(_width * _height), 0);

    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
        // `places` was filled in the sorted order, so the same index names the same glyph in both
        // lists.
        auto &[glyph, sdf] = bitmaps[i];
        const glm::ivec2 place = places[i];
        // stb's rows run top-down; the atlas runs bottom-up like GL's textures.
        for (int row = 0; row < sdf.height; ++row)
            std::copy_n(sdf.pixels.get() + static_cast<std::ptrdiff_t>(row * sdf.width), sdf.width,
                        _pixels.begin() +
                            static_cast<std::ptrdiff_t>((place.y + sdf.height - 1 - row) * _width + place.x));
        // Turns stb's y-down box into y-up distances from the baseline: an offset of -40 with
        // height 50 gives a low edge at -10 and a high edge at 40. The box includes the padding,
        // as the texture rectangle does.
        glyph->low = {static_cast<float>(sdf.xOffset), -static_cast<float>(sdf.yOffset + sdf.height)};
        glyph->high = {static_cast<float>(sdf.xOffset + sdf.width), -static_cast<float>(sdf.yOffset)};
        glyph->uv = {static_cast<float>(place.x) / static_cast<float>(_width),
                     static_cast<float>(place.y) / static_cast<float>(_height),
                     static_cast<float>(place.x + sdf.width) / static_cast<float>(_width),
                     static_cast<float>(place.y + sdf.height) / static_cast<float>(_height)};
    }
    Log::Debug("render", "baked " + std::to_string(bitmaps.size()) + " glyphs into a " + std::to_string(_width) + "x" +
                             std::to_string(_height) + " distance-field atlas");
    return Success();
}

const FontAtlas::Metrics &FontAtlas::MetricsOf(FontWeight weight) const {
    return _faces[static_cast<std::size_t>(weight)]->metrics;
}

// Characters from 32 to 255 are indexed directly and the few extra signs are searched. An advance
// of zero marks a glyph the font lacks, so it falls back to '?' like a codepoint outside both
// tables. The reference points into the face and lasts as long as the atlas.
const FontAtlas::Glyph &FontAtlas::FindGlyph(FontWeight weight, std::uint32_t codepoint) const {
    const Face &face = *_faces[static_cast<std::size_t>(weight)];
    const Glyph *glyph = nullptr;
    if (codepoint >= kFirstDirect && codepoint < kFirstDirect + kDirectCount)
        glyph = &face.direct[codepoint - kFirstDirect];
    for (std::size_t i = 0; glyph == nullptr && i < kExtraCodepoints.size(); ++i)
        if (kExtraCodepoints[i] == codepoint)
            glyph = &face.extra[i];
    if (glyph == nullptr || glyph->advance == 0.0f)
        glyph = &face.direct['?' - kFirstDirect];
    return *glyph;
}

float FontAtlas::Kerning(FontWeight weight, std::uint32_t left, std::uint32_t right) const {
    const Face &face = *_faces[static_cast<std::size_t>(weight)];
    return static_cast<float>(
               stbtt_GetCodepointKernAdvance(&face.info, static_cast<int>(left), static_cast<int>(right))) *
           face.scale;
}

float FontAtlas::LineWidth(std::string_view line, FontWeight weight) const {
    float width = 0.0f;
    // Zero stands for no previous character, so the first one gets no kerning.
    std::uint32_t previous = 0;
    for (std::size_t at = 0; at < line.size();) {
        const std::uint32_t codepoint = NextCodepoint(line, at);
        if (previous != 0)
            width += Kerning(weight, previous, codepoint);
        width += FindGlyph(weight, codepoint).advance;
        previous = codepoint;
    }
    return width;
}

glm::vec2 FontAtlas::MeasureText(std::string_view text, float pixels, FontWeight weight) const {
    const float scale = pixels / kBakePixels;
    const Metrics &metrics = MetricsOf(weight);
    float widest = 0.0f;
    int lines = 0;
    std::size_t lineStart = 0;
    // The `<=` lets an empty last line count: empty text measures one line high and "a\n" two.
    while (lineStart <= text.size()) {
        std::size_t lineEnd = text.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
            lineEnd = text.size();
        widest = std::max(widest, LineWidth(text.substr(lineStart, lineEnd - lineStart), weight));
        ++lines;
        lineStart = lineEnd + 1;
    }
    // stb gives the descent as a negative number below the baseline, so subtracting it adds to the
    // line height.
    return {widest * scale, (metrics.ascent - metrics.descent + metrics.lineGap) * scale * static_cast<float>(lines)};
}

float FontAtlas::FieldUnitsPerPixel(float pixels) const {
    // One baked pixel moves the field by kDistanceScale / 255; one screen pixel is kBakePixels / pixels of those.
    return kDistanceScale / 255.0f * kBakePixels / std::max(pixels, 1.0f);
}

glm::vec2 MeasureText(std::string_view text, float pixels, FontWeight weight) {
    auto font = FontAtlas::Shared();
    // Without a usable font, text measures as zero in both directions instead of failing.
    return font ? font.Value()->MeasureText(text, pixels, weight) : glm::vec2(0.0f);
}

// Decodes one UTF-8 sequence and moves `at` past it; `at` must be inside the text on entry. At
// least one byte is consumed, so a loop over the text always ends.
std::uint32_t NextCodepoint(std::string_view text, std::size_t &at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80)
        return lead;
    int extra = 0;
    std::uint32_t codepoint = 0;
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        codepoint = lead & 0x1Fu;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        codepoint = lead & 0x0Fu;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        codepoint = lead & 0x07u;
    } else {
        return '?';
    }
    for (int i = 0; i < extra; ++i) {
        // A cut-off or broken sequence gives one '?' and leaves `at` on the byte that did not fit,
        // so that byte is decoded afresh by the next call.
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80)
            return '?';
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
        // sign.
        codepoint = (codepoint << 6) | (static_cast<unsigned char>(text[at++]) & 0x3Fu);
    }
    return codepoint;
}

} // namespace platform
