/*
 * Draws interface items over a plain light sky and checks single pixels, counts of dark pixels and
 * the number of draw calls. `UiTest` builds on the shared headless renderer and gives each test a
 * fresh frame description at 200 x 160 pixels; a test fills `frame.ui` or calls `AddText`,
 * renders, and then reads pixels. Interface positions are in pixels with y running upwards, the
 * same as the points read back, so a rect's corners can be checked directly. Tests that draw
 * several cases must empty the lists between them, since the frame keeps its items after a render.
 */
#include "RenderFixture.h"
#include "platform/core/Log.h"
#include "platform/gl/FontAtlas.h"

#include <string>
#include <vector>

namespace platform::testing {
namespace {

// Light enough that black ink, and the pure colours the tests use, stand out from it.
const glm::vec3 kLight(0.95f, 0.95f, 0.9f);

// The frame belongs to the test object and is new for each test, while the renderer is shared by
// the whole suite.
class UiTest : public RenderTest {
protected:
    // The base class checks that the renderer exists and sets its own size first, so the resize to
    // 200 x 160 has to come after it.
    void SetUp() override {
        RenderTest::SetUp();
        renderer().Resize(200, 160);
        frame = FrontView();
        frame.sky.topColour = kLight;
        frame.sky.bottomColour = kLight;
    }

    bool IsBackground(glm::ivec2 at) { return Near(PixelAt(at.x, at.y), ToRgb(kLight), 3); }

    // Dark pixels inside and outside a rect, for text checks.
    struct DarkCount {
        int inside = 0;
        int outside = 0;
        // With no dark pixel found, `minX` stays huge and `maxX` stays -1, so position checks fail
        // clearly.
        int minX = 1 << 20;
        int maxX = -1;
    };
    // Looks at the whole frame, so ink that strays outside the rect is counted too. The extent in
    // x covers only ink inside it.
    DarkCount CountDark(glm::vec2 low, glm::vec2 high) {
        DarkCount count;
        const glm::ivec2 size = renderer().FrameSize();
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                const Rgb c = PixelAt(x, y);
                // A pixel counts as dark when its channels average 128 or less, which takes in the
                // darker half of the smoothed glyph edges.
                if (c.r + c.g + c.b > 3 * 128)
                    continue;
                // The upper edges are exclusive, so rects that touch do not share a pixel.
                const bool inside = x >= low.x && x < high.x && y >= low.y && y < high.y;
                (inside ? count.inside : count.outside) += 1;
                if (inside) {
                    count.minX = std::min(count.minX, x);
                    count.maxX = std::max(count.maxX, x);
                }
            }
        return count;
    }

    FrameDescription frame;
};

TEST_F(UiTest, RectAnchoredAtTheTopRightColoursTheTopRightCorner) {
    const glm::ivec2 size = renderer().FrameSize();
    UiItem rect;
    rect.size = {30, 20};
    // The rect starts at (170, 140) and covers x 170 to 199 and y 140 to 159. The points checked
    // are its two opposite corner pixels and the pixels just beyond its left and lower edges.
    rect.position = glm::vec2(size) - rect.size;
    rect.colour = {1, 0, 0, 1};
    frame.ui.push_back(rect);
    renderer().Render(frame);
    EXPECT_TRUE(Near(PixelAt(size.x - 1, size.y - 1), {255, 0, 0}, 1));
    EXPECT_TRUE(Near(PixelAt(size.x - 30, size.y - 20), {255, 0, 0}, 1));
    EXPECT_TRUE(IsBackground({size.x - 31, size.y - 1}));
    EXPECT_TRUE(IsBackground({size.x - 1, size.y - 21}));
    EXPECT_TRUE(IsBackground({0, 0}));
}

// Each shape in a 100 x 100 rect at (50, 30): points it must cover, points it must leave alone.
TEST_F(UiTest, ShapesCoverExactlyTheirOwnArea) {
    struct Case {
        const char *name;
        UiShape shape;
        float fill;
        std::vector<glm::ivec2> covered;
        std::vector<glm::ivec2> clear;
    };
    // Centre (100, 80); radius 50.
    const Case cases[] = {
        {"solid", UiShape::Solid, 1.0f, {{51, 31}, {148, 128}, {100, 80}}, {{49, 80}, {100, 131}}},
        {"rounded rect", UiShape::RoundedRect, 1.0f, {{100, 31}, {51, 80}, {100, 80}}, {{51, 31}, {148, 128}}},
        {"circle", UiShape::Circle, 1.0f, {{100, 80}, {100, 33}, {53, 80}}, {{56, 36}, {144, 124}}},
        {"ring", UiShape::Ring, 1.0f, {{100, 126}, {54, 80}}, {{100, 80}, {100, 110}, {56, 36}}},
        {"radial fill a quarter",
         UiShape::RadialFill,
         0.25f,
         {{120, 100}, {103, 120}, {140, 83}},
         {{80, 60}, {80, 100}, {120, 60}}},
        {"radial fill three quarters", UiShape::RadialFill, 0.75f, {{120, 100}, {120, 60}, {80, 60}}, {{80, 100}}},
        {"radial fill empty", UiShape::RadialFill, 0.0f, {}, {{120, 100}, {80, 60}, {100, 120}}},
        {"horizontal fill 40%", UiShape::HorizontalFill, 0.4f, {{52, 80}, {88, 80}}, {{92, 80}, {140, 80}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        frame.ui.clear();
        UiItem item;
        item.shape = c.shape;
        item.position = {50, 30};
        item.size = {100, 100};
        // Corner radius and thickness are set for every shape, so the solid rect also shows that
        // it ignores them: its corner pixel must be covered.
        item.cornerRadius = 20.0f;
        item.thickness = 10.0f;
        item.fill = c.fill;
        item.colour = {0, 0, 1, 1};
        frame.ui.push_back(item);
        renderer().Render(frame);
        for (glm::ivec2 at : c.covered)
            EXPECT_TRUE(Near(PixelAt(at.x, at.y), {0, 0, 255}, 3))
                << at.x << ", " << at.y << ": " << PixelAt(at.x, at.y);
        for (glm::ivec2 at : c.clear)
            EXPECT_TRUE(IsBackground(at)) << at.x << ", " << at.y << ": " << PixelAt(at.x, at.y);
    }
}

TEST_F(UiTest, RotationTurnsARectAboutItsCentre) {
    UiItem bar;
    bar.position = {60, 75};
    bar.size = {80, 10};
    bar.colour = {0, 0, 0, 1};
    // The bar's centre is (100, 80). Turned, it covers x 95 to 105 and y 40 to 120, so (100, 115)
    // is now inside and (65, 80), once inside, is clear.
    bar.rotationDegrees = 90.0f;
    frame.ui.push_back(bar);
    renderer().Render(frame);
    EXPECT_TRUE(Near(PixelAt(100, 115), {0, 0, 0}));
    EXPECT_TRUE(IsBackground({65, 80}));
}

TEST_F(UiTest, SeeThroughUiBlendsInListOrder) {
    UiItem below;
    below.position = {0, 0};
    below.size = {200, 160};
    below.colour = {1, 0, 0, 1};
    UiItem above = below;
    above.colour = {0, 0, 1, 0.5f};
    // The half-transparent blue comes second and blends over the red. In the other order the
    // opaque red would hide it.
    frame.ui = {below, above};
    renderer().Render(frame);
    EXPECT_TRUE(Near(Centre(), {128, 0, 128}, 3)) << Centre();
}

TEST_F(UiTest, TextDrawsDarkPixelsInsideItsRectAndNoneOutside) {
    UiItem label;
    label.position = {20, 60};
    label.size = {160, 40};
    label.colour = {0, 0, 0, 1};
    label.fontPixels = 24.0f;
    frame.AddText("Hello 123", label);
    renderer().Render(frame);
    const DarkCount dark = CountDark(label.position, label.position + label.size);
    EXPECT_GT(dark.inside, 150);
    EXPECT_EQ(dark.outside, 0);
}

TEST_F(UiTest, AlignmentPlacesTextAtTheLeftCentreOrRightOfItsRect) {
    struct Case {
        TextAlign align;
        int expectedMinX; // where the ink starts, from the measured width
    };
    const glm::vec2 low(20, 60);
    const glm::vec2 size(160, 40);
    // The label below keeps its default font size, so this width matches the drawn text only while
    // that default is 24 pixels.
    const float width = MeasureText("Wave", 24.0f).x;
    const Case cases[] = {{TextAlign::Left, static_cast<int>(low.x)},
                          {TextAlign::Centre, static_cast<int>(low.x + 0.5f * (size.x - width))},
                          {TextAlign::Right, static_cast<int>(low.x + size.x - width)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.align));
        frame.Clear();
        UiItem label;
        label.position = low;
        label.size = size;
        label.colour = {0, 0, 0, 1};
        label.align = c.align;
        frame.AddText("Wave", label);
        renderer().Render(frame);
        const DarkCount dark = CountDark(low, low + size);
        // The tolerance allows for the gap between a glyph's edge and its ink, and for smoothed
        // edge pixels too light to count as dark.
        EXPECT_NEAR(dark.minX, c.expectedMinX, 3);
        EXPECT_NEAR(dark.maxX - dark.minX, width, 4);
    }
}

TEST_F(UiTest, OutlineAndShadowAddInkAroundTheText) {
    // Returns the dark pixels of the whole frame, because an effect may reach beyond the label's
    // rect. The effect colour is black so that it counts as ink.
    auto inkFor = [&](TextEffect effect) {
        frame.Clear();
        UiItem label;
        label.position = {20, 60};
        label.size = {160, 40};
        label.colour = {0, 0, 0, 1};
        label.effect = effect;
        label.effectColour = {0, 0, 0, 1};
        frame.AddText("Boss", label);
        renderer().Render(frame);
        return CountDark({0, 0}, glm::vec2(renderer().FrameSize())).inside;
    };
    const int plain = inkFor(TextEffect::None);
    EXPECT_GT(inkFor(TextEffect::Outline), plain + 40);
    EXPECT_GT(inkFor(TextEffect::Shadow), plain + 20);
}

TEST_F(UiTest, MeasureTextGrowsWithTheTextAndAppliesKerning) {
    const glm::vec2 one = MeasureText("W", 20.0f);
    const glm::vec2 two = MeasureText("WW", 20.0f);
    EXPECT_GT(one.x, 10.0f);
    // Two W's have no kerning between them, so the pair is exactly twice as wide. Width also
    // scales with the font size, and height with the number of lines.
    EXPECT_NEAR(two.x, 2.0f * one.x, 0.01f);
    EXPECT_NEAR(MeasureText("W", 40.0f).x, 2.0f * one.x, 0.01f);
    EXPECT_NEAR(MeasureText("W\nW", 20.0f).y, 2.0f * one.y, 0.01f);
    EXPECT_GT(MeasureText("W", 20.0f, FontWeight::Bold).x, one.x);
    // DejaVu kerns A against V: the pair is narrower than its letters apart.
    EXPECT_LT(MeasureText("AV", 40.0f).x, MeasureText("A", 40.0f).x + MeasureText("V", 40.0f).x - 1.0f);
}

TEST_F(UiTest, IconsDrawFromTheAtlasAndAnUnknownNameDrawsMagentaAndLogsOnce) {
    // The capture must begin before the first lookup of the unknown name. Two lookups and a render
    // then have to leave one line.
    LogCapture log;
    UiItem heart;
    heart.shape = UiShape::Icon;
    heart.icon = FindIcon("heart");
    heart.position = {20, 40};
    heart.size = {64, 64};
    UiItem unknown = heart;
    unknown.icon = FindIcon("no such icon");
    unknown.position = {110, 40};
    EXPECT_EQ(FindIcon("no such icon"), unknown.icon);
    frame.ui = {heart, unknown};
    renderer().Render(frame);
    // A point near the middle of the heart, which covers (20, 40) to (84, 104). The magenta is
    // read at the centre of the second icon.
    const Rgb inHeart = PixelAt(52, 68);
    EXPECT_GT(inHeart.r, 180);
    EXPECT_LT(inHeart.g, 80);
    EXPECT_TRUE(Near(PixelAt(142, 72), {255, 0, 255}, 2));
    EXPECT_EQ(log.Count("no such icon"), 1);
    for (std::string_view name : IconNames())
        EXPECT_NE(FindIcon(name), IconId{}) << name;
}

// Each run of quads that need one fragment program is one draw, so a software rasteriser shades plain rects and
// text without the rounded corners' and arcs' work; the runs still draw in list order.
TEST_F(UiTest, TheUiIsOneDrawPerRunOfOneKindInListOrder) {
    auto rect = [](UiShape shape, glm::vec2 position, glm::vec2 size, glm::vec4 colour) {
        UiItem item;
        item.shape = shape;
        item.position = position;
        item.size = size;
        item.colour = colour;
        item.cornerRadius = 4.0f;
        return item;
    };
    struct Case {
        const char *name;
        std::vector<UiShape> shapes;
        int draws;
    };
    // Only neighbours in the list can share a draw. The panel, icon, two labels and panel make
    // four runs, since the last panel cannot join the first. In the last case the rounded rect and
    // the radial fill share a run, which turns six shapes into five draws. The plain sky adds
    // none.
    const Case kCases[] = {
        {"plain rects", {UiShape::Solid, UiShape::Solid, UiShape::Solid}, 1},
        {"rounded, round and rings together", {UiShape::RoundedRect, UiShape::Circle, UiShape::Ring}, 1},
        {"icons", {UiShape::Icon, UiShape::Icon}, 1},
        {"a panel, its icon, its label, and a panel again",
         {UiShape::Solid, UiShape::Icon, UiShape::Text, UiShape::Text, UiShape::Solid},
         4},
        {"every shape in turn",
         {UiShape::Solid, UiShape::RoundedRect, UiShape::RadialFill, UiShape::Icon, UiShape::HorizontalFill,
          UiShape::Text},
         5},
    };
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        frame.ui.clear();
        // Text is kept apart from the items, so both have to be emptied.
        frame.uiText.clear();
        for (UiShape shape : c.shapes) {
            if (shape == UiShape::Text) {
                UiItem label = rect(shape, {0, 0}, {200, 15}, {0, 0, 0, 1});
                // The shadow shows that a text effect does not cost a draw of its own.
                label.effect = TextEffect::Shadow;
                frame.AddText("Score 1234", label);
            } else {
                frame.ui.push_back(rect(shape, {10, 10}, {25, 25}, {1, 1, 1, 1}));
            }
        }
        renderer().Render(frame);
        EXPECT_EQ(renderer().Stats().drawCalls, c.draws);
    }

    // Blue under a red disc under a green square: three runs, each on top of the one before.
    frame.ui.clear();
    frame.uiText.clear();
    frame.ui.push_back(rect(UiShape::Solid, {60, 40}, {80, 80}, {0, 0, 1, 1}));
    frame.ui.push_back(rect(UiShape::Circle, {70, 50}, {60, 60}, {1, 0, 0, 1}));
    // Joining this square to the first solid rect would put it under the disc. The points read are
    // where all three overlap, where the disc lies over the blue, and where only the blue shows.
    frame.ui.push_back(rect(UiShape::Solid, {95, 75}, {10, 10}, {0, 1, 0, 1}));
    renderer().Render(frame);
    EXPECT_EQ(renderer().Stats().drawCalls, 3);
    EXPECT_TRUE(Near(PixelAt(100, 80), {0, 255, 0}, 1)) << PixelAt(100, 80);
    EXPECT_TRUE(Near(PixelAt(100, 60), {255, 0, 0}, 1)) << PixelAt(100, 60);
    EXPECT_TRUE(Near(PixelAt(63, 43), {0, 0, 255}, 1)) << PixelAt(63, 43);
}

} // namespace
} // namespace platform::testing
