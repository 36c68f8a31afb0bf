// A whole run of the progression mechanics, played by a bot that always taps the first offered upgrade, gives the
// same kills, levels and offers every time the same random values are drawn.

#include "ProgressionFixture.h"
#include "meta/GameOverMenu.h"
#include "progression/Helper.h"

#include <sstream>

using namespace progressiontest;

namespace {

class DeterminismTest : public ProgressionTest {
protected:
    // A fresh script each run, so both runs draw the same values from the start.
    void ScriptRandomValues(int step) {
        random = platform::ScriptedRandom();
        for (int i = 0; i < 3000; ++i) {
            random.PushInt((i * step + 3) % 7);
            random.PushFloat(static_cast<float>((i * 37) % 100) / 100.0f);
        }
    }

    // The button on slot 0 of an open panel.
    platform::SceneObject *FirstOffered() {
        const platform::Vec2 slot = Slot(0).anchoredPosition;
        platform::SceneObject &holder = Holder();
        for (std::size_t i = 0; i + 4 < holder.ChildCount(); ++i) {
            platform::SceneObject *button = holder.Child(i);
            if (button->OwnActive() && RectOf(*button).anchoredPosition == slot)
                return button;
        }
        return nullptr;
    }
    std::string Offered() {
        std::string names;
        for (int k = 0; k < kOfferSlots; ++k) {
            const platform::Vec2 slot = Slot(k).anchoredPosition;
            for (int u = 0; u < PlayerProgress::kUpgradeCount; ++u)
                if (platform::SceneObject *button = Button(u);
                    button && button->OwnActive() && RectOf(*button).anchoredPosition == slot)
                    names += std::string(kUpgradeNames[u]) + " ";
        }
        return names;
    }

    // Plays 60 s of game time in the arena with the spawner; gives what a player would have seen.
    // Each run starts a new engine, as a new launch of the game does: the same launch and the same values drawn give
    // the same run (a reload within one engine reuses slots in another order, which may break ties differently).
    std::string PlayRun(int step) {
        Launch(LaunchOptions());
        ScriptRandomValues(step);
        GameOverMenu::_kills = 0;
        LoadLevel(3);
        std::ostringstream trace;
        int openings = 0;
        for (int frame = 0; frame < 3600; ++frame) {
            RunFrames(1);
            if (!Panel().OwnActive())
                continue;
            ++openings;
            platform::SceneObject *choice = FirstOffered();
            if (!choice)
                break;
            trace << LevelLabel() << " kills " << GameOverMenu::_kills << ": " << Offered() << "-> " << choice->Name()
                  << "\n";
            TapObject(*choice);
        }
        std::vector<Helper *> helpers;
        scene().FindAll(helpers);
        trace << "end " << LevelLabel() << " kills " << GameOverMenu::_kills << " openings " << openings
              << " companions " << helpers.size() << " boss bar " << BossBar().Value();
        return trace.str();
    }
};

TEST_F(DeterminismTest, TheSameRandomValuesGiveTheSameRun) {
    const std::string first = PlayRun(5);
    const std::string second = PlayRun(5);
    EXPECT_EQ(first, second);
    // The run really exercised the mechanics: kills, several level-ups and choices.
    EXPECT_GE(std::count(first.begin(), first.end(), '\n'), 4) << first;
    EXPECT_EQ(first.find("kills 0 openings"), std::string::npos) << first;
    // And the drawn values shape it: other values give another run.
    EXPECT_NE(PlayRun(3), first);
}

} // namespace
