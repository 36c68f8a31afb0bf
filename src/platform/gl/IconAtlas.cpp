/*
 * Rasterises a set of small icons on the CPU into one RGBA image and maps names to cells and
 * texture coordinates. An icon's index ties everything together: it picks the draw function, the
 * cell in the 4 x 4 grid and the UV rectangle. BuildIconAtlas gives each draw function a Canvas
 * limited to its own cell; the function paints inside/outside tests back to front, and an outline
 * is then laid underneath. The image is built once, on the first call to SharedIconAtlas, while
 * FindIcon and IconUvRect work without it.
 */
#include "platform/gl/IconAtlas.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>

namespace platform {
namespace {

// Each value is both a cell number in the atlas and a position in kDraws, so the two orders must
// agree. kMissing has to stay 0 because a default IconId holds 0.
enum IconIndex : std::uint16_t {
    kMissing,
    kSword,
    kLightning,
    kBoot,
    kPlusBullet,
    kMeteor,
    kDinosaur,
    kHeart,
    kCoin,
    kSkull,
    kStar,
    kPlay,
    kCoinGrey,
    kHand,
    kIconCount
};

// Several names may carry the same index, which is how aliases share one cell.
struct NamedIcon {
    std::string_view name;
    std::uint16_t index;
};

constexpr std::array kNamedIcons{
    NamedIcon{"sword", kSword},
    NamedIcon{"damage", kSword},
    NamedIcon{"lightning", kLightning},
    NamedIcon{"attack_speed", kLightning},
    NamedIcon{"boot", kBoot},
    NamedIcon{"move_speed", kBoot},
    NamedIcon{"plus_bullet", kPlusBullet},
    NamedIcon{"extra_bullet", kPlusBullet},
    NamedIcon{"meteor", kMeteor},
    NamedIcon{"dinosaur", kDinosaur},
    NamedIcon{"heart", kHeart},
    NamedIcon{"health", kHeart},
    NamedIcon{"coin", kCoin},
    NamedIcon{"skull", kSkull},
    NamedIcon{"star", kStar},
    NamedIcon{"play", kPlay},
    NamedIcon{"coin_grey", kCoinGrey},
    NamedIcon{"hand", kHand},
};

// Derived from the table at compile time, so a name added there shows up here too. Aliases are
// listed as separate names.
constexpr std::array<std::string_view, kNamedIcons.size()> kNames = [] {
    std::array<std::string_view, kNamedIcons.size()> names{};
    for (std::size_t i = 0; i < kNamedIcons.size(); ++i)
        names[i] = kNamedIcons[i].name;
    return names;
}();

// Four columns of 64 pixels give a 256 x 256 atlas with 16 cells. The assertion below stops the
// build when a new icon no longer fits; raising this constant grows both sides.
constexpr int kColumns = 4;
constexpr int kAtlasPixels = kColumns * kIconCellPixels;
static_assert(kIconCount <= kColumns * kColumns);

using glm::vec2;
using glm::vec3;

// Paints shapes into one cell in unit coordinates (0..1, y up), 4 x 4 samples per pixel.
class Canvas {
public:
    // Cell numbers run along a row first, then up: cell 6 is column 2, row 1, so its corner is at
    // pixel (128, 64).
    Canvas(IconAtlasImage &image, int cell)
        : _image(image), _x0((cell % kColumns) * kIconCellPixels), _y0((cell / kColumns) * kIconCellPixels) {}

    // Calls `inside` at 16 points per pixel and uses the share of hits as coverage, which smooths
    // the edges: 4 hits blend the colour at 0.25. Later calls land on top of earlier ones, so the
    // order of Paint calls is the layering.
    template <typename Inside> void Paint(vec3 colour, Inside inside) {
        constexpr int kSamples = 4;
        for (int y = 0; y < kIconCellPixels; ++y)
            for (int x = 0; x < kIconCellPixels; ++x) {
                int hits = 0;
                for (int sy = 0; sy < kSamples; ++sy)
                    for (int sx = 0; sx < kSamples; ++sx) {
                        // Samples sit in the middle of their sub-squares: for x = 10 and sx = 0
                        // the point is (10 + 0.125) / 64, about 0.158.
                        const vec2 p(
                            (static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples) / kIconCellPixels,
                            (static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples) / kIconCellPixels);
                        hits += inside(p) ? 1 : 0;
                    }
                // Blend divides by the resulting alpha, which would be zero for a miss on a clear
                // pixel.
                if (hits > 0)
                    Blend(x, y, colour, static_cast<float>(hits) / (kSamples * kSamples));
            }
    }

    // A dark rim around everything painted so far, so icons read on any background.
    void Outline(float pixels) {
        // The alpha is copied before anything changes, because BlendUnder raises it as the loop
        // goes. Reading the live pixels would let the rim grow out of itself.
        std::array<float, kIconCellPixels * kIconCellPixels> alpha{};
        for (int y = 0; y < kIconCellPixels; ++y)
            for (int x = 0; x < kIconCellPixels; ++x)
                alpha[static_cast<std::size_t>(y * kIconCellPixels + x)] = Pixel(x, y)[3] / 255.0f;
        const int reach = static_cast<int>(std::ceil(pixels));
        for (int y = 0; y < kIconCellPixels; ++y)
            for (int x = 0; x < kIconCellPixels; ++x) {
                float rim = 0.0f;
                for (int dy = -reach; dy <= reach; ++dy)
                    for (int dx = -reach; dx <= reach; ++dx) {
                        const int nx = x + dx;
                        const int ny = y + dy;
                        // Staying within the cell keeps the neighbouring icons from casting a rim
                        // into this one.
                        if (nx < 0 || ny < 0 || nx >= kIconCellPixels || ny >= kIconCellPixels)
                            continue;
                        const float distance = std::sqrt(static_cast<float>(dx * dx + dy * dy));
                        // Full strength up to half a pixel short of the width, then a linear fade
                        // over one pixel. With a width of 2, a distance of 1.41 weighs 1, a
                        // distance of 2 weighs 0.5 and a distance of 2.83 weighs 0.
                        const float weight = std::clamp(pixels + 0.5f - distance, 0.0f, 1.0f);
                        rim = std::max(rim, weight * alpha[static_cast<std::size_t>(ny * kIconCellPixels + nx)]);
                    }
                // The strongest neighbour decides the rim. Laid underneath, it leaves opaque
                // pixels as they were and shows only through clear or partly covered ones.
                BlendUnder(x, y, vec3(0.08f, 0.06f, 0.1f), rim);
            }
    }

private:
    // Takes coordinates within the cell and does not check them; a value outside 0..63 would reach
    // another cell or leave the buffer. In cell 6, pixel (0, 0) is byte (64 * 256 + 128) * 4 =
    // 66048.
    std::uint8_t *Pixel(int x, int y) {
        return &_image.rgba[static_cast<std::size_t>(((_y0 + y) * kAtlasPixels + _x0 + x) * 4)];
    }

    // Puts the colour over the pixel in straight alpha. Dividing by the new alpha keeps a thin
    // edge from darkening: white at coverage 0.5 on a clear pixel stores colour 255 with alpha
    // 128. Coverage must be above zero.
    void Blend(int x, int y, vec3 colour, float coverage) {
        std::uint8_t *pixel = Pixel(x, y);
        const float below = pixel[3] / 255.0f;
        const float alpha = coverage + below * (1.0f - coverage);
        for (int c = 0; c < 3; ++c) {
            const float mixed = (colour[c] * coverage + pixel[c] / 255.0f * below * (1.0f - coverage)) / alpha;
            pixel[c] = static_cast<std::uint8_t>(std::lround(std::clamp(mixed, 0.0f, 1.0f) * 255.0f));
        }
        pixel[3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
    }

    // The mirror of Blend: the existing pixel stays in front and the new colour fills only the
    // share it leaves open.
    void BlendUnder(int x, int y, vec3 colour, float coverage) {
        std::uint8_t *pixel = Pixel(x, y);
        const float above = pixel[3] / 255.0f;
        const float alpha = above + coverage * (1.0f - above);
        // Clear pixels out of the rim's reach end here, which also avoids dividing by zero.
        if (alpha <= 0.0f)
            return;
        for (int c = 0; c < 3; ++c) {
            const float mixed = (pixel[c] / 255.0f * above + colour[c] * coverage * (1.0f - above)) / alpha;
            pixel[c] = static_cast<std::uint8_t>(std::lround(std::clamp(mixed, 0.0f, 1.0f) * 255.0f));
        }
        pixel[3] = static_cast<std::uint8_t>(std::lround(alpha * 255.0f));
    }

    // Held by reference: the image must outlive the canvas, and its buffer must already have its
    // full size.
    IconAtlasImage &_image;
    int _x0;
    int _y0;
};

// The shape helpers return tests that capture by value, so they stay valid after the arguments are
// gone.
auto Circle(vec2 centre, float radius) {
    return [=](vec2 p) { return glm::distance(p, centre) <= radius; };
}

auto Rect(vec2 low, vec2 high) {
    return [=](vec2 p) { return p.x >= low.x && p.y >= low.y && p.x <= high.x && p.y <= high.y; };
}

// A line with round ends. The point is projected onto a-b and t is clamped to the ends, so beyond
// them the distance is measured to the end point. The two ends must differ, since their squared
// distance is the divisor.
auto Segment(vec2 a, vec2 b, float radius) {
    return [=](vec2 p) {
        const vec2 ab = b - a;
        const float t = std::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
        return glm::distance(p, a + t * ab) <= radius;
    };
}

// Even-odd test: counts the edges crossed by a ray running from p towards +x, and an odd count
// means inside. Concave outlines work and the winding direction does not matter.
template <std::size_t N> auto Polygon(const std::array<vec2, N> &points) {
    return [=](vec2 p) {
        bool inside = false;
        // j trails i by one and starts at the last point, which closes the outline.
        for (std::size_t i = 0, j = N - 1; i < N; j = i++) {
            const vec2 a = points[i];
            const vec2 b = points[j];
            // The first half holds only when the edge's ends lie on different sides of p's height,
            // so b.y - a.y cannot be zero in the division.
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside;
    };
}

// Rotates the shape about the cell's centre by `degrees`, anticlockwise.
template <typename Inside> auto Turned(float degrees, Inside inside) {
    // The sample point is turned the opposite way and tested against the unturned shape. With -45
    // degrees, a tip drawn at (0.5, 0.95) appears near (0.82, 0.82), up and to the right.
    const float radians = glm::radians(degrees);
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    return [=](vec2 p) {
        const vec2 d = p - vec2(0.5f);
        return inside(vec2(0.5f) + vec2(c * d.x + s * d.y, -s * d.x + c * d.y));
    };
}

const vec3 kGold(1.0f, 0.78f, 0.2f);
const vec3 kDarkGold(0.8f, 0.55f, 0.1f);
const vec3 kBone(0.95f, 0.93f, 0.86f);
const vec3 kShadow(0.15f, 0.12f, 0.16f);

// Modelled upright, with each part given the same turn so the parts stay joined. The guard is
// painted after the blade and covers its lower edge.
void DrawSword(Canvas &canvas) {
    const float turn = -45.0f;
    canvas.Paint(vec3(0.85f, 0.9f, 0.97f),
                 Turned(turn, Polygon(std::array{vec2(0.44f, 0.42f), vec2(0.56f, 0.42f), vec2(0.56f, 0.84f),
                                                 vec2(0.5f, 0.95f), vec2(0.44f, 0.84f)})));
    canvas.Paint(kGold, Turned(turn, Rect(vec2(0.3f, 0.35f), vec2(0.7f, 0.43f))));
    canvas.Paint(vec3(0.5f, 0.3f, 0.15f), Turned(turn, Rect(vec2(0.46f, 0.14f), vec2(0.54f, 0.35f))));
    canvas.Paint(kGold, Turned(turn, Circle(vec2(0.5f, 0.12f), 0.06f)));
}

void DrawLightning(Canvas &canvas) {
    canvas.Paint(vec3(1.0f, 0.88f, 0.2f),
                 Polygon(std::array{vec2(0.6f, 0.95f), vec2(0.24f, 0.47f), vec2(0.47f, 0.47f), vec2(0.36f, 0.05f),
                                    vec2(0.78f, 0.57f), vec2(0.54f, 0.57f), vec2(0.72f, 0.95f)}));
}

void DrawBoot(Canvas &canvas) {
    canvas.Paint(vec3(0.62f, 0.38f, 0.2f),
                 Polygon(std::array{vec2(0.28f, 0.88f), vec2(0.56f, 0.88f), vec2(0.56f, 0.44f), vec2(0.82f, 0.33f),
                                    vec2(0.88f, 0.17f), vec2(0.22f, 0.17f), vec2(0.25f, 0.5f)}));
    canvas.Paint(vec3(0.3f, 0.2f, 0.12f), Rect(vec2(0.2f, 0.09f), vec2(0.9f, 0.18f)));
    canvas.Paint(vec3(0.95f, 0.95f, 0.9f), Rect(vec2(0.27f, 0.78f), vec2(0.57f, 0.88f)));
    // Speed streaks behind the heel.
    for (float y : {0.35f, 0.5f, 0.65f})
        canvas.Paint(vec3(0.7f, 0.9f, 1.0f), Segment(vec2(0.04f, y), vec2(0.17f, y), 0.025f));
}

// The two green bars share the centre (0.72, 0.64) and so form an even plus.
void DrawPlusBullet(Canvas &canvas) {
    canvas.Paint(kDarkGold, Rect(vec2(0.16f, 0.12f), vec2(0.42f, 0.22f)));
    canvas.Paint(kGold, Rect(vec2(0.18f, 0.2f), vec2(0.4f, 0.58f)));
    canvas.Paint(kGold, Circle(vec2(0.29f, 0.58f), 0.11f));
    canvas.Paint(vec3(0.3f, 0.9f, 0.35f), Rect(vec2(0.54f, 0.58f), vec2(0.9f, 0.7f)));
    canvas.Paint(vec3(0.3f, 0.9f, 0.35f), Rect(vec2(0.66f, 0.46f), vec2(0.78f, 0.82f)));
}

// The tail comes first so that the rock hides its wide end; the craters go on last.
void DrawMeteor(Canvas &canvas) {
    canvas.Paint(vec3(1.0f, 0.45f, 0.1f),
                 Polygon(std::array{vec2(0.44f, 0.62f), vec2(0.06f, 0.94f), vec2(0.64f, 0.6f), vec2(0.62f, 0.4f)}));
    canvas.Paint(vec3(1.0f, 0.85f, 0.3f),
                 Polygon(std::array{vec2(0.5f, 0.55f), vec2(0.16f, 0.86f), vec2(0.6f, 0.52f)}));
    canvas.Paint(vec3(0.5f, 0.35f, 0.28f), Circle(vec2(0.62f, 0.38f), 0.24f));
    canvas.Paint(vec3(0.35f, 0.24f, 0.2f), Circle(vec2(0.56f, 0.3f), 0.06f));
    canvas.Paint(vec3(0.35f, 0.24f, 0.2f), Circle(vec2(0.71f, 0.45f), 0.045f));
}

void DrawDinosaur(Canvas &canvas) {
    const vec3 green(0.35f, 0.75f, 0.3f);
    canvas.Paint(green, Rect(vec2(0.16f, 0.06f), vec2(0.42f, 0.5f)));
    canvas.Paint(green, Circle(vec2(0.38f, 0.6f), 0.24f));
    canvas.Paint(green, Rect(vec2(0.38f, 0.46f), vec2(0.82f, 0.74f)));
    canvas.Paint(green, Circle(vec2(0.8f, 0.6f), 0.14f));
    canvas.Paint(vec3(0.25f, 0.55f, 0.22f), Rect(vec2(0.38f, 0.34f), vec2(0.78f, 0.46f)));
    // The teeth hang down over the lower jaw, so they have to be painted after it.
    for (float x : {0.5f, 0.6f, 0.7f})
        canvas.Paint(kBone, Polygon(std::array{vec2(x, 0.47f), vec2(x + 0.07f, 0.47f), vec2(x + 0.035f, 0.4f)}));
    canvas.Paint(kBone, Circle(vec2(0.48f, 0.7f), 0.07f));
    canvas.Paint(kShadow, Circle(vec2(0.5f, 0.7f), 0.035f));
    canvas.Paint(kShadow, Circle(vec2(0.86f, 0.68f), 0.02f));
}

void DrawHeart(Canvas &canvas) {
    const vec3 red(0.9f, 0.15f, 0.2f);
    canvas.Paint(red, Circle(vec2(0.33f, 0.62f), 0.2f));
    canvas.Paint(red, Circle(vec2(0.67f, 0.62f), 0.2f));
    canvas.Paint(red, Polygon(std::array{vec2(0.14f, 0.56f), vec2(0.86f, 0.56f), vec2(0.5f, 0.12f)}));
    canvas.Paint(vec3(1.0f, 0.6f, 0.6f), Circle(vec2(0.3f, 0.68f), 0.06f));
}

// The face is 0.08 smaller in radius than the rim, which leaves a ring about 5 pixels wide. The
// bar reuses the rim colour, so two colours describe a whole coin.
void PaintCoin(Canvas &canvas, vec3 rim, vec3 face) {
    canvas.Paint(rim, Circle(vec2(0.5f), 0.42f));
    canvas.Paint(face, Circle(vec2(0.5f), 0.34f));
    canvas.Paint(rim, Rect(vec2(0.45f, 0.3f), vec2(0.55f, 0.7f)));
}

void DrawCoin(Canvas &canvas) {
    PaintCoin(canvas, kDarkGold, kGold);
}

// The coin of a price the money does not cover yet.
void DrawCoinGrey(Canvas &canvas) {
    PaintCoin(canvas, vec3(0.42f), vec3(0.6f));
}

// A hand pointing up, the finger that drags.
void DrawHand(Canvas &canvas) {
    // Overlapping shapes in the same skin colour merge into one hand; the thin crease lines,
    // painted last, separate the folded fingers again.
    const vec3 skin(1.0f, 0.86f, 0.72f);
    const vec3 crease(0.85f, 0.66f, 0.52f);
    canvas.Paint(skin, Segment(vec2(0.22f, 0.42f), vec2(0.36f, 0.3f), 0.075f));
    canvas.Paint(skin, Rect(vec2(0.3f, 0.08f), vec2(0.72f, 0.44f)));
    canvas.Paint(skin, Circle(vec2(0.51f, 0.2f), 0.21f));
    canvas.Paint(skin, Segment(vec2(0.38f, 0.45f), vec2(0.38f, 0.88f), 0.08f));
    for (float x : {0.5f, 0.6f, 0.69f})
        canvas.Paint(skin, Segment(vec2(x, 0.3f), vec2(x, 0.46f), 0.06f));
    for (float x : {0.55f, 0.645f})
        canvas.Paint(crease, Rect(vec2(x - 0.008f, 0.3f), vec2(x + 0.008f, 0.48f)));
}

void DrawSkull(Canvas &canvas) {
    canvas.Paint(kBone, Circle(vec2(0.5f, 0.58f), 0.32f));
    canvas.Paint(kBone, Rect(vec2(0.32f, 0.16f), vec2(0.68f, 0.42f)));
    canvas.Paint(kShadow, Circle(vec2(0.37f, 0.55f), 0.09f));
    canvas.Paint(kShadow, Circle(vec2(0.63f, 0.55f), 0.09f));
    canvas.Paint(kShadow, Polygon(std::array{vec2(0.5f, 0.44f), vec2(0.45f, 0.34f), vec2(0.55f, 0.34f)}));
    for (float x : {0.43f, 0.57f})
        canvas.Paint(kShadow, Rect(vec2(x - 0.015f, 0.16f), vec2(x + 0.015f, 0.27f)));
}

void DrawStar(Canvas &canvas) {
    std::array<vec2, 10> points{};
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Starts straight up and steps 36 degrees anticlockwise, switching between the outer and
        // inner radius. Point 0 is (0.5, 0.94) and point 1 is about (0.39, 0.63).
        const float angle = glm::half_pi<float>() + glm::pi<float>() * static_cast<float>(i) / 5.0f;
        const float radius = i % 2 == 0 ? 0.46f : 0.19f;
        points[i] = vec2(0.5f, 0.48f) + radius * vec2(std::cos(angle), std::sin(angle));
    }
    canvas.Paint(kGold, Polygon(points));
}

void DrawPlay(Canvas &canvas) {
    canvas.Paint(vec3(1.0f), Polygon(std::array{vec2(0.28f, 0.14f), vec2(0.28f, 0.86f), vec2(0.86f, 0.5f)}));
}

void DrawMissing(Canvas &canvas) {
    canvas.Paint(vec3(1.0f, 0.0f, 1.0f), Rect(vec2(0.0f), vec2(1.0f)));
}

IconAtlasImage BuildIconAtlas() {
    IconAtlasImage image;
    image.width = kAtlasPixels;
    image.height = kAtlasPixels;
    // Zero alpha everywhere is the starting state that Blend and Outline build on. The buffer
    // takes 256 * 256 * 4 = 262144 bytes.
    image.rgba.assign(static_cast<std::size_t>(kAtlasPixels * kAtlasPixels * 4), 0);
    using Draw = void (*)(Canvas &);
    // Must follow the order of IconIndex. The array's size is fixed by kIconCount, so an entry
    // left out at the end would be a null pointer, called in the loop below.
    constexpr std::array<Draw, kIconCount> kDraws{DrawMissing, DrawSword,    DrawLightning, DrawBoot, DrawPlusBullet,
                                                  DrawMeteor,  DrawDinosaur, DrawHeart,     DrawCoin, DrawSkull,
                                                  DrawStar,    DrawPlay,     DrawCoinGrey,  DrawHand};
    for (int cell = 0; cell < kIconCount; ++cell) {
        Canvas canvas(image, cell);
        kDraws[static_cast<std::size_t>(cell)](canvas);
        // The missing icon fills its cell with opaque colour, so a rim underneath could not show.
        if (cell != kMissing)
            canvas.Outline(2.0f);
    }
    return image;
}

} // namespace

// Compares exact names one after the other; keep the returned id instead of searching on each
// frame.
IconId FindIcon(std::string_view name) {
    for (const NamedIcon &named : kNamedIcons)
        if (named.name == name)
            return IconId{named.index};
    // Remembers the unknown names for the life of the process, so a name asked for repeatedly is
    // logged once.
    static std::vector<std::string> reported;
    if (std::find(reported.begin(), reported.end(), name) == reported.end()) {
        reported.emplace_back(name);
        Log::Warning("render", "no icon named \"" + std::string(name) + "\"; drawing the magenta missing icon");
    }
    return IconId{kMissing};
}

// The span points at static storage, so callers may keep it.
std::span<const std::string_view> IconNames() {
    return kNames;
}

// The local static is built by the first caller; C++ makes other threads wait until it is
// finished.
const IconAtlasImage &SharedIconAtlas() {
    static const IconAtlasImage atlas = BuildIconAtlas();
    return atlas;
}

glm::vec4 IconUvRect(IconId icon) {
    // An id outside the table falls back to the missing icon instead of pointing at an empty cell.
    const int index = icon.value < kIconCount ? static_cast<int>(icon.value) : static_cast<int>(kMissing);
    // Half a pixel in from the cell's edge so filtering never reads the neighbour.
    const float inset = 0.5f / kAtlasPixels;
    // A cell is 0.25 of the texture. Index 12 is column 0, row 3, so its rectangle runs from about
    // (0.002, 0.752) to (0.248, 0.998).
    const float cell = static_cast<float>(kIconCellPixels) / kAtlasPixels;
    const float u = static_cast<float>(index % kColumns) * cell;
    const float v = static_cast<float>(index / kColumns) * cell;
    return {u + inset, v + inset, u + cell - inset, v + cell - inset};
}

} // namespace platform
