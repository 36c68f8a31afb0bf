// The line on each upgrade card that says what its next choice does: made from the content's values and the run's
// state, so a changed value changes the card.

#include "ProgressionFixture.h"
#include "progression/UpgradeEffect.h"

#include <functional>

using namespace progressiontest;

namespace {

// Checks the wording functions on plain numbers, with no arena loaded. The edge rows matter most:
// a percentage of 0 and a rate for a wait of 0 would both divide by zero, so each has wording of
// its own.
TEST(UpgradeEffectText, ComesFromTheCurrentAndNextValues) {
    struct Case {
        const char *name;
        std::function<std::string()> make;
        const char *expected;
    };
    // 3.25 is an exact tie in binary and has to read 3.3, so ties round away from zero; printf's
    // usual rounding to even would give 3.2. -0.01 rounds to zero and must lose its sign.
    const Case cases[] = {
        {"whole amounts", [] { return UpgradeEffect::Added(10.0f, 13.0f, "damage"); }, "+3 damage"},
        {"a fraction keeps one decimal", [] { return UpgradeEffect::Added(10.0f, 12.5f, "damage"); }, "+2.5 damage"},
        {"a loss has its own sign", [] { return UpgradeEffect::Added(5.0f, 4.0f, "speed"); }, "-1 speed"},
        {"a share of the value", [] { return UpgradeEffect::Percent(6.0f, 6.6f, "speed"); }, "speed +10%"},
        {"a share of nothing is an amount", [] { return UpgradeEffect::Percent(0.0f, 2.0f, "speed"); }, "+2 speed"},
        // 0.5 s between volleys becoming 0.44 s is 1/0.44 against 1/0.5 volleys a second.
        {"a shorter wait is a higher rate", [] { return UpgradeEffect::RateUp(0.5f, 0.44f, "fire rate"); },
         "fire rate +14%"},
        {"a wait gone to nothing", [] { return UpgradeEffect::RateUp(0.1f, 0.0f, "fire rate"); }, "fire rate up"},
        {"an interval", [] { return UpgradeEffect::Every(6.0f, "meteor"); }, "meteor every 6 s"},
        {"an interval with a fraction", [] { return UpgradeEffect::Every(3.25f, "meteor"); }, "meteor every 3.3 s"},
        {"no minus zero", [] { return UpgradeEffect::Number(-0.01f); }, "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.make(), c.expected);
    }
}

class UpgradeCardTest : public ProgressionTest {
protected:
    // Works for cards that are not on offer too, since the button is looked up by name under the
    // holder. It must not be called for an upgrade whose button is gone, because the lookup result
    // is used without a null check.
    std::string EffectLine(int upgrade) { return Button(upgrade)->FindChild("Effect")->Get<platform::UiText>()->text; }
    // Leaves the panel open with nothing chosen, so the lines are read before any choice changes
    // the values. Damage is scripted onto slot 0, so it must still have choices left. A failed
    // assertion here ends only this helper, not the calling test.
    void OpenPanel() {
        ScriptOffer(kDamage);
        LevelUpNow();
        WaitForPanel();
        ASSERT_TRUE(Panel().OwnActive());
    }
    // The arena's level with one tuning value of PlayerProgress changed.
    void LoadWith(const std::string &field, const std::string &from, const std::string &to) {
        auto text = content.ReadFile("levels/1.json");
        ASSERT_TRUE(text.Ok()) << text.Fault().message;
        // The search text must match the file's spelling, with one space after the colon and the
        // number as authored. It matches by prefix and only the first occurrence is replaced.
        const std::string authored = "\"" + field + "\": " + from;
        const std::size_t at = text->find(authored);
        ASSERT_NE(at, std::string::npos) << authored;
        std::string changed = *text;
        changed.replace(at, authored.size(), "\"" + field + "\": " + to);
        // The changed text has to be in place before the level loads, or the load would read the
        // authored value.
        WriteContent("levels/1.json", changed);
        LoadLevel(1);
        // The previous case left its panel open, and time with it stopped.
        engine->SetTimeScale(1.0f);
    }
};

TEST_F(UpgradeCardTest, EachCardSaysWhatItsNextChoiceDoes) {
    OpenPanel();
    // The arena: damage 10 (+2.5), volleys every 0.5 s (-0.1), speed 5 (+0.5), meteor every 4 s (-0.75),
    // health 100 (+20).
    const char *const expected[] = {"+2.5 damage",      "fire rate +25%", "speed +10%",    "+1 bullet",
                                    "meteor every 4 s", "dino joins you", "+20 max health"};
    // All seven lines are read although the panel has only three slots, so cards that were not
    // drawn must carry their text as well.
    for (int upgrade = 0; upgrade < PlayerProgress::kUpgradeCount; ++upgrade)
        EXPECT_EQ(EffectLine(upgrade), expected[upgrade]) << kUpgradeNames[upgrade];
}

// Each line must start from the value the run has reached. One attack speed choice took the wait
// from 0.5 s to 0.4 s, so the next step is 0.4 / 0.3 = 1.33, or +33%, where the first one read
// +25%.
TEST_F(UpgradeCardTest, ALineFollowsTheChoicesAlreadyMade) {
    TakeUpgrade(kAttackSpeed);
    TakeUpgrade(kMeteor);
    TakeUpgrade(kDino);
    OpenPanel();
    EXPECT_EQ(EffectLine(kAttackSpeed), "fire rate +33%") << "0.4 s becoming 0.3 s";
    EXPECT_EQ(EffectLine(kMeteor), "meteor every 3.3 s") << "4 s shortened by 0.75 s";
    EXPECT_EQ(EffectLine(kDino), "+1.5 dino bite");
}

TEST_F(UpgradeCardTest, ALineFollowsTheContentValue) {
    struct Case {
        const char *field;
        const char *from;
        const char *to;
        int upgrade;
        const char *expected;
    };
    // Expected lines combine the changed step with the authored base: a wait of 0.5 s less 0.25 s
    // doubles the rate, hence +100%, and speed 5 going to 6 is +20%.
    const Case cases[] = {
        {"damageProgress", "2.5", "7", kDamage, "+7 damage"},
        {"attackSpeedProgress", "0.1", "0.25", kAttackSpeed, "fire rate +100%"},
        {"moveSpeedProgress", "0.5", "1", kMoveSpeed, "speed +20%"},
        {"meteorDefaultCooldown", "4", "9", kMeteor, "meteor every 9 s"},
        {"healthProgress", "20", "35", kHealth, "+35 max health"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        // Goes back to the arena's content before each edit, as a case is meant to differ from it
        // in one value only.
        UseContentFrom(GAME_TEST_DATA "/progression");
        LoadWith(c.field, c.from, c.to);
        OpenPanel();
        EXPECT_EQ(EffectLine(c.upgrade), c.expected);
    }
}

} // namespace
