#pragma once
// The meta arena (tests/data/meta): level 0 forwards to the level reached; levels 1 to 3 each hold the shop (open
// and pausing the game at load), the results screens with their panels, a player that stands still and its health
// bar. Helpers act the way a player would: tap the shop's and the panels' buttons, and end a run the way the boss
// and the player's health do, by starting the results sequences by name.

#include "meta/GameOverMenu.h"
#include "meta/Money.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "player/PlayerHealth.h"
#include "support/GameFixture.h"

#include <string>
#include <string_view>

namespace metatest {

// Values authored in the arena's shop.
inline constexpr int kDefaultPrice = 100;
inline constexpr int kIncreasePrice = 50;
inline constexpr float kDefaultDamage = 10.0f;
inline constexpr float kDefaultAttackSpeed = 0.5f;
inline constexpr float kDefaultHealth = 100.0f;
inline constexpr float kDamageStep = 5.0f;
inline constexpr float kAttackSpeedStep = 0.1f;
inline constexpr float kHealthStep = 20.0f;
inline constexpr char kEnoughSprite[] = "coin-green";
inline constexpr char kNotEnoughSprite[] = "coin-red";

// Frames of 1/60 s in the results panels' waits.
inline constexpr int kWinFrames = 180;
inline constexpr int kLoseFrames = 300;

class MetaTest : public GameFixture {
protected:
    void SetUp() override { UseContentFrom(GAME_TEST_DATA "/meta"); }

    // A launch of the game: the start level, which forwards at once, and the frame that loads the level it chose.
    void Launch() {
        LoadLevel(0);
        RunFrames(1);
    }

    platform::SceneObject &Arena() {
        platform::SceneObject *arena = scene().FindByName("Arena");
        EXPECT_NE(arena, nullptr) << "no arena in level " << engine->LevelIndex();
        return *arena;
    }
    platform::SceneObject &Ui(std::string_view path) {
        platform::SceneObject *object = Arena().FindChild(std::string("Canvas/") + std::string(path));
        EXPECT_NE(object, nullptr) << path;
        return *object;
    }
    std::string Text(std::string_view path) { return Ui(path).Get<platform::UiText>()->text; }
    std::string Sprite(std::string_view path) { return Ui(path).Get<platform::UiImage>()->sprite; }
    bool Shown(std::string_view path) { return Ui(path).ActiveInHierarchy(); }

    // A press lifted on the centre of the object's rect, as a finger would tap it.
    void TapUi(std::string_view path) { Tap(Ui(path).Get<platform::UiRect>()->ScreenRect().Center()); }
    void Play() { TapUi("Shop/PlayButton"); }

    GameOverMenu &Menu() { return *scene().FindSingle<GameOverMenu>(); }
    // What the boss's death does.
    void BossDies() { ASSERT_TRUE(Menu().StartRoutine("EnableWinMenu")); }
    // What the enemies' attacks do to a player with any health left.
    void PlayerDies() { scene().FindSingle<PlayerHealth>()->TakeDamage(1.0e6f); }

    int StoredMoney() const { return store->GetInt("Money"); }
};

} // namespace metatest
