// The first run's "Drag anywhere to move": shown until the first steering drag of a run that moves, then never
// again, with one key in the save file for it.

#include "player/MoveHint.h"

#include "PlayerFixture.h"
#include "platform/core/SceneObject.h"
#include "platform/store/Store.h"

#include <string>

using platform::Vec2;

namespace {

const Vec2 kTouch{400.0f, 300.0f};

class MoveHintTest : public PlayerFixture {
protected:
    // The player's level with the hint beside it.
    void LoadWithHint() {
        UseContentFrom(GAME_TEST_DATA "/player");
        auto text = content.ReadFile("levels/1.json");
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_TRUE(text.Ok()) << text.Fault().message;
        std::string level = *text;
        const std::string objects = "\"objects\": [";
        // The new objects go right after the opening bracket, so the inserted text ends in a comma
        // and relies on another object following it.
        const std::size_t at = level.find(objects);
        ASSERT_NE(at, std::string::npos);
        level.insert(at + objects.size(), R"({"id": "moveHint", "name": "HintText", "active": false},
            {"name": "MoveHint", "components": [
              {"class": "MoveHint", "joystickMovement": "#touchArea", "hint": "#moveHint"}]},)");
        WriteContent("levels/1.json", level);
        LoadLevel(1);
    }
    bool HintShown() { return scene().FindByName("HintText")->OwnActive(); }
    // The frame between drag and release lets the steering be seen while the finger is still down.
    void Drag() {
        Press(kTouch);
        DragTo(kTouch + Vec2(80.0f, 0.0f));
        RunFrames(1);
        Release(kTouch + Vec2(80.0f, 0.0f));
        RunFrames(1);
    }
};

TEST_F(MoveHintTest, ShowsUntilTheFirstDragThenNeverAgain) {
    LoadWithHint();
    RunFrames(2);
    EXPECT_TRUE(HintShown());
    // Being shown leaves no key behind; the key comes with the first drag.
    EXPECT_FALSE(store->HasKey(MoveHint::kShownKey));

    Tap(kTouch);
    RunFrames(1);
    EXPECT_TRUE(HintShown()) << "a tap does not steer";

    // Taken after the load and the tap, so the difference counts just what the drag writes.
    const int writtenBefore = store->WrittenValueCount();
    Drag();
    EXPECT_FALSE(HintShown());
    EXPECT_EQ(store->GetInt(MoveHint::kShownKey), 1);
    EXPECT_EQ(store->WrittenValueCount() - writtenBefore, 1) << "the hint's key is all the drag stores";

    LoadWithHint();
    RunFrames(2);
    EXPECT_FALSE(HintShown()) << "a later run of the same launch";
    ReopenStore();
    LoadWithHint();
    RunFrames(2);
    EXPECT_FALSE(HintShown()) << "a relaunch";
}

TEST_F(MoveHintTest, SteeringWhileTheGameIsStoppedDoesNotCount) {
    LoadWithHint();
    // The joystick still follows a drag at time scale 0, so a steering vector alone must not be
    // enough to hide the hint.
    engine->SetTimeScale(0.0f);
    Drag();
    EXPECT_TRUE(HintShown());
    EXPECT_FALSE(store->HasKey(MoveHint::kShownKey));
    engine->SetTimeScale(1.0f);
    Drag();
    EXPECT_FALSE(HintShown());
}

TEST_F(MoveHintTest, ARunLeftUnsteeredShowsItAgain) {
    LoadWithHint();
    // Time on screen without a drag must not count as having seen the hint.
    RunFrames(30);
    LoadWithHint();
    RunFrames(1);
    EXPECT_TRUE(HintShown());
}

} // namespace
