/*
 * Checks the image, slider and text widgets without looking at drawn pixels. Setters must bring
 * out-of-range and non-finite input under control at once, and the slider shows its value by
 * moving the right anchor of a separate fill element. Values written past the setters, as loaded
 * content is, are caught later: by the wake that starts the slider, or by the content checks,
 * which report a bad field as text.
 */
#include "UiFixture.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"

#include <limits>

using namespace platform;
using namespace uitest;

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

TEST(UiImage, FillAmountIsKeptWithinZeroAndOne) {
    const struct {
        float in, out;
    } cases[] = {{0.25f, 0.25f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {-0.5f, 0.0f},
                 {7.0f, 1.0f},   {kNaN, 0.0f}, {kInf, 1.0f}, {-kInf, 0.0f}};
    Engine engine;
    UiImage &image = *engine.GetScene().CreateObject("i").Add<UiImage>();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        // Puts a known value in first, so a setter that merely ignored bad input would leave 0.5
        // and fail; NaN, for example, has to give 0.
        image.SetFillAmount(0.5f);
        image.SetFillAmount(c.in);
        EXPECT_EQ(image.FillAmount(), c.out);
    }
}

class SliderFixture : public UiFixture {
protected:
    UiRect &track = Element("track", {{0.1f, 0.1f}, {0.9f, 0.2f}, {0.5f, 0.5f}, {0, 0}, {0, 0}});
    UiRect &fill = Element("fill", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, &track.Object());
    UiSlider &slider = *track.Object().Add<UiSlider>();

    void SetUp() override {
        slider.fillRect = ObjectRef(&fill.Object());
        // The maximum goes first, so that 100 is already below it when it becomes the minimum.
        slider.SetMaxValue(200.0f);
        slider.SetMinValue(100.0f);
    }
};

// The fill's right anchor is (value - min) / (max - min): 175 gives 75 / 100 = 0.75. Input is
// clamped before that, so the anchor stays between 0 and 1, and NaN falls to the minimum.
TEST_F(SliderFixture, ValueIsKeptWithinRangeAndTheFillFollowsIt) {
    const struct {
        float in, value, fillRight;
    } cases[] = {{150, 150, 0.5f},  {100, 100, 0.0f},  {200, 200, 1.0f},  {-5, 100, 0.0f},
                 {1e9f, 200, 1.0f}, {kNaN, 100, 0.0f}, {kInf, 200, 1.0f}, {175, 175, 0.75f}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.in);
        slider.SetValue(c.in);
        EXPECT_EQ(slider.Value(), c.value);
        EXPECT_FLOAT_EQ(fill.anchorMax.x, c.fillRight);
    }
    // The fill is drawn over that share of the track.
    slider.SetValue(150);
    EXPECT_NEAR(fill.ScreenRect().size.x, track.ScreenRect().size.x * 0.5f, 1e-3f);
}

TEST_F(SliderFixture, ChangingTheRangeKeepsItValidAndReclampsTheValue) {
    slider.SetValue(150);
    // In the range 100..120 the value of 150 becomes 120, so the fill has to move too, to 20 / 20
    // = 1.
    slider.SetMaxValue(120); // the health bar's maximum lowered below the value
    EXPECT_EQ(slider.Value(), 120);
    EXPECT_FLOAT_EQ(fill.anchorMax.x, 1.0f);
    slider.SetMaxValue(50); // below the minimum: the minimum follows
    EXPECT_EQ(slider.MinValue(), 50);
    EXPECT_EQ(slider.Value(), 50);
    // Both ends are 50 here, so the usual share would be 0 / 0; the result is defined as 0
    // instead.
    EXPECT_EQ(slider.NormalizedValue(), 0.0f); // an empty range
    // Non-finite bounds are ignored rather than clamped, leaving both ends as they were.
    slider.SetMinValue(kNaN);
    slider.SetMaxValue(kInf);
    EXPECT_EQ(slider.MinValue(), 50);
    EXPECT_EQ(slider.MaxValue(), 50);
}

TEST_F(SliderFixture, ValuesFromContentAreClampedWhenTheSliderStarts) {
    SceneObject &other = scene.CreateObject("bar", &canvasObject);
    UiSlider &loaded = *other.Add<UiSlider>();
    UiRect &otherFill = Element("fill", {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}}, &other);
    loaded.fillRect = ObjectRef(&otherFill.Object());
    // What the loader would write: the fields themselves.
    const FieldInfo *value = loaded.Reflected().FindField("value");
    ASSERT_NE(value, nullptr);
    *static_cast<float *>(value->address(loaded)) = 3.0f;
    Wake();
    EXPECT_EQ(loaded.Value(), 1.0f);
    EXPECT_EQ(otherFill.anchorMax.x, 1.0f);
}

TEST_F(UiFixture, ContentChecksRefuseWordsTheDrawingDoesNotKnow) {
    SceneObject &object = scene.CreateObject("w", &canvasObject);
    UiImage &image = *object.Add<UiImage>();
    UiText &text = *object.Add<UiText>();
    UiSlider &slider = *object.Add<UiSlider>();
    UiRect &rect = *object.Add<UiRect>();
    const struct {
        const char *name;
        void (*spoil)(UiImage &, UiText &, UiSlider &, UiRect &, UiCanvas &);
        const char *error;
    } cases[] = {
        {"fine", [](UiImage &, UiText &, UiSlider &, UiRect &, UiCanvas &) {}, ""},
        {"fill method", [](UiImage &i, UiText &, UiSlider &, UiRect &, UiCanvas &) { i.fillMethod = "vertical"; },
         "fillMethod: expected \"none\", \"horizontal\" or \"radial\", got \"vertical\""},
        {"shape", [](UiImage &i, UiText &, UiSlider &, UiRect &, UiCanvas &) { i.shape = "star"; }, "shape: expected"},
        {"alignment", [](UiImage &, UiText &t, UiSlider &, UiRect &, UiCanvas &) { t.alignment = "middle"; },
         "alignment: expected"},
        {"font size", [](UiImage &, UiText &t, UiSlider &, UiRect &, UiCanvas &) { t.fontSize = 0; }, "fontSize:"},
        {"fill rect without a rect",
         [](UiImage &, UiText &, UiSlider &s, UiRect &, UiCanvas &c) { s.fillRect = ObjectRef(&c.Object()); },
         "fillRect: must be an object with a UiRect"},
        {"anchors crossed", [](UiImage &, UiText &, UiSlider &, UiRect &r, UiCanvas &) { r.anchorMin.x = 0.8f; },
         "anchorMax: must not be below anchorMin"},
        {"canvas space", [](UiImage &, UiText &, UiSlider &, UiRect &, UiCanvas &c) { c.space = "overlay"; },
         "space: expected"},
        {"canvas match", [](UiImage &, UiText &, UiSlider &, UiRect &, UiCanvas &c) { c.match = "both"; },
         "match: expected"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.spoil(image, text, slider, rect, canvas);
        // Keeps the first failure only. The canvas is asked separately below because it sits on a
        // different object from the other components.
        std::string fault;
        for (Component *component : object.Components())
            for (const ClassInfo::ContentCheck *check : component->Reflected().AllChecks())
                if (Result<void> ok = (*check)(*component); !ok && fault.empty())
                    fault = ok.Fault().message;
        if (Result<void> ok = canvas.CheckContent(); !ok && fault.empty())
            fault = ok.Fault().message;
        EXPECT_EQ(fault.empty(), std::string(c.error).empty()) << fault;
        EXPECT_NE(fault.find(c.error), std::string::npos) << fault;
        // Undoes whatever the case spoiled; otherwise its fault would turn up again in the next
        // round.
        image.fillMethod = "none";
        image.shape = "rect";
        text.alignment = "center";
        text.fontSize = 36;
        slider.fillRect = {};
        rect.anchorMin = {0.5f, 0.5f};
        canvas.space = "screen";
        canvas.match = "height";
    }
    SceneObject &stray = scene.CreateObject("stray");
    // No canvas stands above this rect, which is an error for a placed object but not for a
    // template like the one below.
    EXPECT_FALSE(stray.Add<UiRect>()->CheckContent());
    // A template of a UI piece gets its canvas where it is placed.
    SceneObject &piece = scene.CreateObject("piece", nullptr, true);
    EXPECT_TRUE(piece.Add<UiRect>()->CheckContent());
}

} // namespace
