// What the progression behaviours expect of level data is refused at load, with the field that is wrong.

#include "ProgressionFixture.h"

#include <functional>
#include <regex>

using namespace progressiontest;

namespace {

// Spoils level and template data and compares the fault that comes back with the wording a level
// author would need. Faults are reached by three routes: a rewritten copy of the arena requested
// through the engine, a template loaded straight from the content store, and a live PlayerProgress
// changed in memory before CheckContent is called again. The first two show that loading itself
// refuses the data, while the third covers many fields without writing a level for each.
class ContentCheckTest : public ProgressionTest {
protected:
    std::string ArenaText() {
        // A failed read marks the test failed but still returns, with an empty string. In the
        // panel test the replacement then changes nothing, and its ASSERT_NE stops the test before
        // a level is written.
        auto text = content.ReadFile("levels/1.json");
        EXPECT_TRUE(text.Ok());
        return text.Ok() ? *text : std::string();
    }
    // Loads level 2, written from the arena with one change, and gives the loader's fault (empty when it loads).
    std::string LoadFaultOf(const std::string &levelText) {
        WriteContent("levels/2.json", levelText);
        engine->RequestLevel(2);
        // The fault is read after a single frame, so the requested load has to succeed or be
        // refused within that frame.
        engine->RunFrame(kFrame);
        return engine->LoadFault() ? engine->LoadFault()->message : std::string();
    }
};

TEST_F(ContentCheckTest, AnUpgradePanelShownAtLoadIsRefused) {
    const std::string text = ArenaText();
    // The group captures everything up to the value, so that only the word false is swapped.
    // Matching id, name and active together keeps other inactive objects as they are.
    const std::regex hiddenPanel(R"re(("id": "panel",\s*"name": "UpgradePanel",\s*"active": )false)re");
    const std::string shown = std::regex_replace(text, hiddenPanel, "$1true");
    // If the arena's layout changes and the pattern no longer matches, the text comes back
    // unchanged. Stopping here shows that cause instead of a puzzling missing fault.
    ASSERT_NE(shown, text);
    EXPECT_EQ(LoadFaultOf(shown), "levels/2.json: Player > PlayerProgress.progressPanel: the upgrade panel must be "
                                  "inactive at load, so that it first shows at the first level-up");
    log.Clear();
}

TEST_F(ContentCheckTest, AMeteorWithoutATriggerVolumeIsRefused) {
    WriteContent("templates/progression/SolidMeteor.json", R"({"name": "SolidMeteor", "components": [
        {"class": "SphereCollider", "radius": 0.5},
        {"class": "Meteor", "damage": 1, "fallDecal": "progression/Decal", "meteorExplosionVFX": "progression/Explosion",
         "meteorDestroySFX": "progression/MeteorDestroySound", "meteorFallingSFX": "progression/MeteorFallingSound"}]})");
    auto loaded = content.Template("progression/SolidMeteor", scene());
    ASSERT_FALSE(loaded.Ok());
    EXPECT_NE(loaded.Fault().message.find("SolidMeteor > Meteor.damage: the meteor needs a trigger collider"),
              std::string::npos)
        << loaded.Fault().message;
}

// One row spoils one PlayerProgress that has just passed its check; name labels the row in a
// failure.
struct Case {
    const char *name;
    std::function<void(PlayerProgress &)> breakIt;
    const char *fault; // the start of the message
};

TEST_F(ContentCheckTest, PlayerProgressNamesTheFieldThatIsWrong) {
    // The first row sits exactly on the limit: with the arena's reduction of 0.75, three
    // reductions take 2.25 s, so a cooldown of 2.25 leaves nothing and must be refused.
    const Case cases[] = {
        {"interval gone after three reductions", [](PlayerProgress &p) { p.meteorDefaultCooldown = 2.25f; },
         "meteorDefaultCooldown: must be above 0 and above three times meteorReduceValue"},
        {"no interval at all",
         [](PlayerProgress &p) {
             // With a reduction of -1, three times the reduction is -3, which 0 does exceed. Only
             // the rule that the cooldown itself be above 0 can refuse this row.
             p.meteorDefaultCooldown = 0.0f;
             p.meteorReduceValue = -1.0f;
         },
         "meteorDefaultCooldown: must be above 0"},
        {"six buttons", [](PlayerProgress &p) { p.progressButtons.pop_back(); },
         "progressButtons: expected 7 upgrade buttons, got 6"},
        {"a button without its label", [](PlayerProgress &p) { p.progressButtons[3] = p.tempProgressIcons[3]; },
         "progressButtons: the button \"BulletIcon\" needs a child 1 with a UiText"},
        {"an icon shown at load", [](PlayerProgress &p) { p.tempProgressIcons[2]->SetOwnActive(true); },
         "tempProgressIcons: the icon \"MoveSpeedIcon\" must be inactive at load"},
        {"an arrangement one short", [](PlayerProgress &p) { p.FiveObjectsSpawnPoints.pop_back(); },
         "FiveObjectsSpawnPoints: needs at least 5 rects, got 4"},
        {"no boss bar", [](PlayerProgress &p) { p.bossSlider = {}; }, "bossSlider: not set"},
        {"no meteor template", [](PlayerProgress &p) { p.meteorTemplate = {}; }, "meteorTemplate: not set"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Reloading discards the previous row's damage, and Progress() is fetched again because
        // the load brings a new object.
        LoadLevel(1);
        PlayerProgress &progress = Progress();
        // Passing first proves that the fault below comes from this row's change.
        ASSERT_TRUE(progress.CheckContent().Ok());
        c.breakIt(progress);
        const platform::Result<void> checked = progress.CheckContent();
        ASSERT_FALSE(checked.Ok());
        // Searching backwards from position 0 can match only at the very start, so this is a
        // prefix test and the message may go on after it.
        EXPECT_EQ(checked.Fault().message.rfind(c.fault, 0), 0u) << checked.Fault().message;
    }
}

} // namespace
