/*
 * Checks how damage changes the player's health, the bar that shows it and the start of the lose
 * sequence. LoadWithHealth sets the bought health, loads the level and adds a probe menu; the
 * tests then call TakeDamage and read the static health, the slider and the probe's count. The
 * health and the bought value are static, so they outlive a level and are set again through each
 * load.
 */
#include "player/PlayerHealth.h"

#include "PlayerFixture.h"
#include "meta/GameOverMenu.h"
#include "meta/StartProgress.h"
#include "platform/graphics/Camera.h"
#include "platform/ui/UiSlider.h"
#include "player/HealthBar.h"

#include <cmath>

namespace {

// Stands in for the results screen: counts the starts of the lose sequence that the player's death asks for by name.
class LoseMenuProbe : public GameOverMenu {
    GAME_CLASS(LoseMenuProbe, GameOverMenu)
public:
    int loseStarts = 0;
    // The co_return makes this a coroutine that ends without waiting. The tests read the count
    // right after the fatal hit, with no frame between.
    platform::Routine CountLoss() {
        ++loseStarts;
        co_return;
    }
};

} // namespace

// Binds the routine name to the probe's counter, so a start of EnableLoseMenu on this menu is
// counted.
GAME_REGISTER(LoseMenuProbe) {
    c.RoutineNamed("EnableLoseMenu", &LoseMenuProbe::CountLoss);
}

namespace {

class PlayerHealthTest : public PlayerFixture {
protected:
    void LoadWithHealth(float boughtHealth) {
        // Set before the load, because the player takes its starting health from it.
        StartProgress::_newHealth = boughtHealth;
        LoadPlayerLevel();
        platform::SceneObject &menu = scene().CreateObject("Menu");
        _menu = menu.Add<LoseMenuProbe>();
        scene().Wake({&menu});
    }

    PlayerHealth &Health() { return *scene().FindSingle<PlayerHealth>(); }
    // A pointer, unlike Health(), because the bar is gone after a death; Shown() must not be
    // called then.
    HealthBar *Bar() { return scene().FindSingle<HealthBar>(); }
    float Shown() { return Bar()->Slider()->Value(); }
    int LoseStarts() const { return _menu.Get()->loseStarts; }

private:
    platform::Ref<LoseMenuProbe> _menu;
};

TEST_F(PlayerHealthTest, StartsFullAndHitsLowerTheBar) {
    LoadWithHealth(100.0f);
    EXPECT_FLOAT_EQ(PlayerHealth::health, 100.0f);
    EXPECT_FLOAT_EQ(Health().maxHealth, 100.0f);
    EXPECT_FLOAT_EQ(Shown(), 1.0f);
    // Three hits of 30 leave 70, 40 and 10 of 100.
    const float expected[] = {0.7f, 0.4f, 0.1f};
    for (float fraction : expected) {
        Health().TakeDamage(30.0f);
        RunFrames(1);
        EXPECT_NEAR(Shown(), fraction, 1e-6f);
    }
    EXPECT_EQ(LoseStarts(), 0);
}

TEST_F(PlayerHealthTest, DeathRunsOnceAndTakesTheBarAway) {
    struct Case {
        const char *name;
        std::vector<float> hitsInOneFrame;
        float healthAfter;
    };
    // Health is not clamped at zero: 60 - 80 gives -20, and 60 - 60 - 10 gives -10.
    const Case cases[] = {
        {"exactly to zero", {60.0f}, 0.0f},
        {"beyond zero", {80.0f}, -20.0f},
        {"two lethal hits in one frame", {60.0f, 10.0f}, -10.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LoadWithHealth(60.0f);
        for (float damage : c.hitsInOneFrame)
            Health().TakeDamage(damage);
        EXPECT_FLOAT_EQ(PlayerHealth::health, c.healthAfter);
        EXPECT_EQ(LoseStarts(), 1);
        // The bar shows its minimum in the frame of the death and is gone at its end.
        ASSERT_NE(Bar(), nullptr);
        EXPECT_FLOAT_EQ(Shown(), 0.0f);
        RunFrames(1);
        EXPECT_EQ(Bar(), nullptr);
        // Later hits are taken, without a second death and without a bar to show them on.
        Health().TakeDamage(5.0f);
        EXPECT_FLOAT_EQ(PlayerHealth::health, c.healthAfter - 5.0f);
        EXPECT_EQ(LoseStarts(), 1);
    }
}

TEST_F(PlayerHealthTest, ABoughtHealthOfZeroOrLessShowsAnEmptyBar) {
    // A plain ratio of health to maximum would be 0 / 0, not a number, for the first value and -10
    // / -10 = 1, a full bar, for the second. Both have to show 0 instead.
    for (float bought : {0.0f, -10.0f}) {
        SCOPED_TRACE(bought);
        LoadWithHealth(bought);
        EXPECT_EQ(Shown(), 0.0f);
        Health().TakeDamage(1.0f);
        RunFrames(1);
        EXPECT_FALSE(std::isnan(PlayerHealth::health));
        EXPECT_FLOAT_EQ(PlayerHealth::health, bought - 1.0f);
    }
}

TEST_F(PlayerHealthTest, TheBarFacesTheWayTheCameraFaces) {
    LoadWithHealth(100.0f);
    RunFrames(1);
    // The level's camera looks down at 45 degrees.
    const platform::Vec3 camera = platform::Camera::Main()->Forward();
    const platform::Vec3 bar = Bar()->GetTransform().Forward();
    // Looking down at 45 degrees gives a forward y of -sin(45°), about -0.7071. Checking it first
    // makes sure the bar is compared with a tilted camera.
    EXPECT_NEAR(camera.y, -0.70710677f, 1e-5f);
    EXPECT_NEAR(bar.x, camera.x, 1e-5f);
    EXPECT_NEAR(bar.y, camera.y, 1e-5f);
    EXPECT_NEAR(bar.z, camera.z, 1e-5f);
}

} // namespace
