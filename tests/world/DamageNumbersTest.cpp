// The numbers over hit enemies: a fixed pool whose oldest number is taken again when all are in the air, each rising
// and fading over its lifetime, none while the setting is off, and no allocation for a hit.

#include "world/DamageNumbers.h"

#include "meta/GameSettings.h"
#include "platform/core/SceneObject.h"
#include "platform/store/Store.h"
#include "platform/ui/UiText.h"
#include "support/CountedNew.h"
#include "support/GameFixture.h"

#include <string>
#include <vector>

using platform::Vec3;

namespace {

// Must match the "lifetime" written into the level by LoadNumbers; the waits below are fractions
// of it.
constexpr float kLifetime = 0.6f;

class DamageNumbersTest : public GameFixture {
protected:
    // Writes the template and the level that names it, then loads; both files must be in place
    // before LoadLevel. A test that wants a stored setting to count from the start saves it before
    // calling this.
    void LoadNumbers(int poolSize) {
        WriteContent("templates/fx/Number.json", R"({"name": "Number",
            "components": [{"class": "UiCanvas", "space": "world", "referenceResolution": [200, 80]}],
            "children": [{"name": "Text", "components": [
              {"class": "UiRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
              {"class": "UiText", "text": "", "color": "#ffee88"}]}]})");
        WriteContent("levels/1.json", R"({"objects": [
            {"id": "camera", "name": "Camera", "position": [0, 20, -17], "rotation": [50, 0, 0],
             "components": [{"class": "Camera"}]},
            {"name": "Numbers", "components": [{"class": "DamageNumbers", "numberTemplate": "fx/Number",
              "poolSize": )" + std::to_string(poolSize) +
                                          R"(, "lifetime": 0.6, "riseDistance": 1.5, "startOffset": [0, 2, 0],
              "mainCamera": "#camera"}]}]})");
        LoadLevel(1);
    }
    DamageNumbers &Numbers() { return *scene().FindSingle<DamageNumbers>(); }
    // The pool's numbers, in the order they were made.
    std::vector<platform::SceneObject *> Pool() {
        std::vector<platform::SceneObject *> roots;
        // The numbers are found as root objects by the template's exact name, so the "Numbers"
        // object that owns the pool is not picked up.
        scene().Roots(roots);
        std::vector<platform::SceneObject *> pool;
        for (platform::SceneObject *object : roots)
            if (object->Name() == "Number")
                pool.push_back(object);
        return pool;
    }
    static const platform::UiText &TextOf(const platform::SceneObject *number) {
        return *number->GetInChildren<platform::UiText>();
    }
    // Texts in pool order, not in the order of the hits; a number not in use reads as an empty
    // string.
    std::vector<std::string> Shown() {
        std::vector<std::string> texts;
        for (const platform::SceneObject *number : Pool())
            texts.push_back(TextOf(number).text);
        return texts;
    }
};

TEST_F(DamageNumbersTest, AFullPoolTakesItsOldestNumberAgain) {
    LoadNumbers(3);
    ASSERT_EQ(Pool().size(), 3u);
    EXPECT_EQ(Numbers().LiveCount(), 0);
    // A frame after each hit gives the three numbers different ages, which makes "10" the oldest.
    for (float damage : {10.0f, 20.0f, 30.0f}) {
        Numbers().Show(Vec3(0.0f), damage);
        RunFrames(1);
    }
    EXPECT_EQ(Shown(), (std::vector<std::string>{"10", "20", "30"}));
    // The fourth hit finds no free number, so it takes the first slot, and 42.6 is shown rounded
    // as "43".
    Numbers().Show(Vec3(0.0f), 42.6f);
    RunFrames(1);
    EXPECT_EQ(Numbers().LiveCount(), 3) << "never more than the pool";
    EXPECT_EQ(Shown(), (std::vector<std::string>{"43", "20", "30"})) << "the oldest is the one taken";
}

TEST_F(DamageNumbersTest, ANumberRisesFadesAndGoesAfterItsLifetime) {
    LoadNumbers(4);
    Numbers().Show(Vec3(3.0f, 0.0f, 5.0f), 12.0f);
    RunFrames(1);
    const platform::SceneObject *number = Pool()[0];
    const Vec3 start = number->GetTransform().Position();
    EXPECT_NEAR(start.y, 2.0f, 1e-4f) << "over the enemy by startOffset";
    EXPECT_NEAR(start.z, 5.0f, 1e-4f);
    // Taken from the running number, so the fade is checked against its own starting alpha and not
    // a fixed value.
    const float opaque = TextOf(number).color.a;
    // 0.48 s comes to 29 frames; with the one already run that is about 0.5 s of the 0.6 s
    // lifetime, enough to have risen more than 1 of the 1.5 units.
    RunSeconds(kLifetime * 0.8f);
    EXPECT_GT(number->GetTransform().Position().y, start.y + 1.0f);
    EXPECT_LT(TextOf(number).color.a, opaque * 0.5f);
    EXPECT_EQ(TextOf(number).text, "12");
    // Another 0.18 s, or 11 frames, brings the total to 41 frames, about 0.68 s, which is past the
    // lifetime.
    RunSeconds(kLifetime * 0.3f);
    EXPECT_EQ(TextOf(number).text, "");
    EXPECT_EQ(Numbers().LiveCount(), 0);
}

TEST_F(DamageNumbersTest, TheSettingOffShowsNoneAndSwitchingOffClearsTheAir) {
    // Saved before the level loads, since the test expects the numbers to be off straight after
    // loading.
    store->SetInt(GameSettings::kDamageNumbersKey, 0);
    LoadNumbers(4);
    EXPECT_FALSE(Numbers().IsShown());
    Numbers().Show(Vec3(0.0f), 5.0f);
    RunFrames(1);
    EXPECT_EQ(Numbers().LiveCount(), 0);
    // The four pooled objects exist even with the setting off; they just carry no text.
    EXPECT_EQ(Shown(), (std::vector<std::string>(4, "")));

    Numbers().SetShown(true);
    Numbers().Show(Vec3(0.0f), 5.0f);
    RunFrames(1);
    EXPECT_EQ(Numbers().LiveCount(), 1);
    // Switched off while a number is still in the air: it must go at once, not live out its
    // lifetime.
    Numbers().SetShown(false);
    RunFrames(1);
    EXPECT_EQ(Numbers().LiveCount(), 0);
    EXPECT_EQ(Shown(), (std::vector<std::string>(4, "")));
}

TEST_F(DamageNumbersTest, AHitAllocatesNothing) {
    LoadNumbers(48);
    RunFrames(2);
    // Read only after loading and two frames, so that building the pool does not count.
    const long before = testsupport::AllocationsSoFar();
    // 200 hits on a pool of 48 cover both taking a free number and taking over a live one. The
    // values 1000000 to 1000199 give seven-digit texts, and no frame runs in between, so only Show
    // is measured.
    for (int i = 0; i < 200; ++i)
        Numbers().Show(Vec3(static_cast<float>(i % 7), 0.0f, 0.0f), 1000000.0f + static_cast<float>(i));
    EXPECT_EQ(testsupport::AllocationsSoFar() - before, 0);
}

} // namespace
