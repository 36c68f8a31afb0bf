/*
 * Checks how anchors, pivot, offset and size become a rectangle, in pixels on a screen canvas and
 * in world units on a world canvas. A table drives the basic placements; the other tests cover
 * nesting, resizing, setting a position and refused input. Expected values follow one rule:
 * anchors pick a span of the parent, offset and pivot place the box against it, and the canvas
 * scale converts reference units. Tests that set no screen size rely on the initial 720 x 1280.
 */
#include "UiFixture.h"
#include "platform/core/Log.h"
#include "support/CaseName.h"

using namespace platform;
using namespace uitest;

namespace {

// The default tolerance leaves room for expected values rounded to four decimals, such as
// 566.6667, while a tolerance of 0 demands equality.
void ExpectNear(Vec2 actual, Vec2 expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// A 300 x 150 element at the centre, one 120 x 120 at (60, 90) from the bottom-left corner, one stretched over the
// screen with a 30-unit margin, and one 200 x 100 in the top-right corner 30 units in.
const RectSettings kCentre{{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {300, 150}};
const RectSettings kCorner{{0, 0}, {0, 0}, {0, 0}, {60, 90}, {120, 120}};
// The anchors span the whole parent and sizeDelta is added to that span, so -60 shrinks it: 1080 x
// 1920 units become 1020 x 1860, which is 680 x 1240 pixels on a 720 x 1280 screen.
const RectSettings kStretch{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-60, -60}};
// With the pivot at (1, 1) the offset places the top right corner: 30 units are 20 pixels at 720 x
// 1280, so that corner lies at (700, 1260).
const RectSettings kTopRight{{1, 1}, {1, 1}, {1, 1}, {-30, -30}, {200, 100}};

struct LayoutCase {
    const char *name;
    int width, height;
    const char *match;
    const RectSettings *settings;
    Vec2 min, size;
};

const LayoutCase kLayoutCases[] = {
    // 720 x 1280 by height: 2/3 pixel per unit.
    {"centre small phone", 720, 1280, "height", &kCentre, {260, 590}, {200, 100}},
    {"corner small phone", 720, 1280, "height", &kCorner, {40, 60}, {80, 80}},
    {"stretch small phone", 720, 1280, "height", &kStretch, {20, 20}, {680, 1240}},
    {"top right small phone", 720, 1280, "height", &kTopRight, {566.6667f, 1193.3333f}, {133.3333f, 66.6667f}},
    // 1080 x 1920: the reference itself.
    {"centre reference", 1080, 1920, "height", &kCentre, {390, 885}, {300, 150}},
    {"corner reference", 1080, 1920, "height", &kCorner, {60, 90}, {120, 120}},
    {"top right reference", 1080, 1920, "height", &kTopRight, {850, 1790}, {200, 100}},
    // Landscape 1920 x 1080 by height: 0.5625 pixel per unit; by width: 16/9.
    {"centre landscape", 1920, 1080, "height", &kCentre, {875.625f, 497.8125f}, {168.75f, 84.375f}},
    {"stretch landscape", 1920, 1080, "height", &kStretch, {16.875f, 16.875f}, {1886.25f, 1046.25f}},
    {"centre landscape by width", 1920, 1080, "width", &kCentre, {693.3333f, 406.6667f}, {533.3333f, 266.6667f}},
};

class AnchoredLayout : public UiFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(AnchoredLayout, PlacesTheRectForTheScreen) {
    const LayoutCase &c = GetParam();
    ui.SetScreenSize(c.width, c.height);
    canvas.match = c.match;
    UiRect &rect = Element("e", *c.settings);
    Wake();
    const Rect laid = rect.ScreenRect();
    ExpectNear(laid.min, c.min);
    ExpectNear(laid.size, c.size);
    // The fields stay in reference units: game code compares sizeDelta with pointer distances unscaled.
    ExpectNear(rect.sizeDelta, c.settings->sizeDelta, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Ui, AnchoredLayout, ::testing::ValuesIn(kLayoutCases), uitest::CaseName());

TEST_F(UiFixture, ChildrenLayOutInsideTheirParentAndFollowAResize) {
    UiRect &corner = Element("corner", kTopRight);
    UiRect &child = Element("child", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}}, &corner.Object());
    // A grouping object without a rect passes its parent's rect through.
    SceneObject &group = scene.CreateObject("group", &corner.Object());
    UiRect &grandchild = Element("grandchild", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, &group);
    Wake();
    // The parent's centre is (633.3333, 1226.6667) and half the child is 33.3333 x 16.6667, which
    // gives (600, 1210).
    ExpectNear(child.ScreenRect().min, {600, 1210});
    ExpectNear(child.ScreenRect().size, {66.6667f, 33.3333f});
    ExpectNear(grandchild.ScreenRect().min, corner.ScreenRect().min);
    ExpectNear(grandchild.ScreenRect().size, corner.ScreenRect().size);

    // There is no second Wake: the rects have to follow the resize by themselves.
    ui.SetScreenSize(1080, 1920);
    ExpectNear(child.ScreenRect().min, {900, 1815});
    ExpectNear(child.ScreenRect().size, {100, 50});
    EXPECT_EQ(UiSystem::ScreenSize(), Vec2(1080, 1920));
}

TEST_F(UiFixture, RefusesScreenSizesThatCannotBeAScreen) {
    LogCapture log;
    // A zero, a negative and an oversized value each leave the current size in force and are
    // logged once, hence the count of 3.
    for (const auto &size : {std::pair{0, 100}, {100, -5}, {100000, 100}}) {
        ui.SetScreenSize(size.first, size.second);
        EXPECT_EQ(ui.Size(), Vec2(720, 1280));
    }
    EXPECT_EQ(log.Count("refused"), 3);
}

struct RoundTripCase {
    const char *name;
    RectSettings settings;
    Vec2 point;
};

const RoundTripCase kRoundTrips[] = {
    {"centre anchored", kCentre, {123.25f, 987.5f}},
    {"corner anchored", kCorner, {700.0f, 3.0f}},
    {"stretched", kStretch, {0.5f, 1279.5f}},
    {"off screen", kTopRight, {-250.0f, 4000.0f}},
    {"odd pivot", {{0.2f, 0.7f}, {0.6f, 0.9f}, {0.1f, 0.8f}, {5, 5}, {50, 70}}, {360.0f, 640.0f}},
};

TEST_F(UiFixture, SetPositionReadsBackTheSamePixelAndDrawsThere) {
    for (const auto &size : {std::pair{720, 1280}, {1080, 1920}, {1920, 1080}}) {
        ui.SetScreenSize(size.first, size.second);
        for (const RoundTripCase &c : kRoundTrips) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(size.first));
            UiRect &rect = Element(c.name, c.settings);
            // The depth of 7 has to be dropped: on a screen canvas z reads back as 0.
            rect.SetPosition(Vec3(c.point, 7.0f));
            const Vec3 back = rect.Position();
            EXPECT_NEAR(back.x, c.point.x, 1e-3f);
            EXPECT_NEAR(back.y, c.point.y, 1e-3f);
            EXPECT_EQ(back.z, 0.0f);
            const Rect drawn = rect.ScreenRect();
            // A position is that of the pivot, not of the minimum corner, so the point is rebuilt
            // from the drawn rect; for kTopRight it is the top right corner.
            ExpectNear(drawn.min + drawn.size * rect.pivot, c.point);
            ExpectNear(rect.sizeDelta, c.settings.sizeDelta, 0.0f);
        }
    }
}

TEST_F(UiFixture, SetPositionIgnoresPointsThatAreNotNumbers) {
    UiRect &rect = Element("e", kCorner);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // One bad component rejects the whole point, even z, which a screen canvas otherwise drops. A
    // NaN that leaked into the field would fail the comparison too.
    for (const Vec3 bad : {Vec3(nan, 0, 0), Vec3(0, inf, 0), Vec3(0, 0, -inf)}) {
        rect.SetPosition(bad);
        ExpectNear(rect.anchoredPosition, {60, 90}, 0.0f);
    }
}

TEST_F(UiFixture, WorldCanvasPlacesElementsInTheScene) {
    SceneObject &bar = scene.CreateObject("HealthBar");
    UiCanvas &world = *bar.Add<UiCanvas>();
    world.space = "world";
    world.referenceResolution = {200, 20};
    world.worldUnitsPerReference = 0.01f;
    bar.GetTransform().SetPosition({3, 2, 1});
    UiRect &fill = Element("fill", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, &bar);
    // The bar is a root of its own, so it is woken here; the fixture's Wake passes only the canvas
    // object.
    scene.Wake({&bar});

    // 200 x 20 units at 0.01 make 2 x 0.2 world units. The rect is measured from the canvas
    // origin, so the minimum is (-1, -0.1) wherever the bar stands, while Position includes the
    // bar's place in the scene.
    ExpectNear(fill.ScreenRect().min, {-1.0f, -0.1f});
    ExpectNear(fill.ScreenRect().size, {2.0f, 0.2f});
    const Vec3 centre = fill.Position();
    EXPECT_NEAR(glm::distance(centre, Vec3(3, 2, 1)), 0.0f, 1e-5f);
    fill.SetPosition({3.5f, 2.05f, 1.0f});
    EXPECT_NEAR(glm::distance(fill.Position(), Vec3(3.5f, 2.05f, 1.0f)), 0.0f, 1e-5f);
    // A screen resize does not touch a world canvas.
    ui.SetScreenSize(1920, 1080);
    ExpectNear(fill.ScreenRect().size, {2.0f, 0.2f});
}

} // namespace
