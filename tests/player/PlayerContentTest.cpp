/*
 * Breaks the player's level in one place per case and checks that loading reports the expected
 * fault. The intact text of level 1 is read once; a case replaces one piece of it, writes the
 * result as level 4 and has a content library check that level.
 */
#include "PlayerFixture.h"

#include <fstream>
#include <sstream>

namespace {

class PlayerContentTest : public PlayerFixture {};

// A player level missing what the player's behaviours rely on is refused at load, naming the field.
TEST_F(PlayerContentTest, ABrokenPlayerIsRefusedAtLoad) {
    struct Case {
        const char *name;
        std::string from;
        std::string to;
        const char *message;
    };
    // Each from text must match the level file character for character, spacing included, and its
    // first occurrence is the one replaced. The joystickMovement case includes the moveSpeed that
    // follows, to pick out the entry of PlayerMovement.
    const Case cases[] = {
        {"no knob", R"("joystick": "#knob")", R"("joystick": null)", "JoystickMovement.joystick: not set"},
        {"a knob without a rect", R"("joystick": "#knob")", R"("joystick": "#camera")",
         "JoystickMovement.joystick: the object has no UiRect"},
        {"no joystick to steer by", R"("joystickMovement": "#touchArea", "moveSpeed")",
         R"("joystickMovement": null, "moveSpeed")", "PlayerMovement.joystickMovement: not set"},
        {"a bullet that is no bullet", R"("bullet": "player/Bullet")", R"("bullet": "player/ShotSound")",
         "PlayerShooting.bullet: the template has no PlayerBullet"},
        {"a shot sound that never goes", R"("shootingSFX": "player/ShotSound")", R"("shootingSFX": "player/Bullet")",
         "PlayerShooting.shootingSFX: the sound template has no SoundDestroy"},
        {"a health bar without its slider", R"({"class": "UiSlider"},)", "", "HealthBar.slider:"},
    };
    UseContentFrom(GAME_TEST_DATA "/player");
    std::ifstream file(GAME_TEST_DATA "/player/levels/1.json");
    std::stringstream text;
    text << file.rdbuf();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string level = text.str();
        const std::size_t at = level.find(c.from);
        ASSERT_NE(at, std::string::npos);
        level.replace(at, c.from.size(), c.to);
        WriteContent("levels/4.json", level);
        // A new library and scene for each case, so that nothing loaded for an earlier one can
        // affect the check.
        platform::ContentLibrary library(ContentFolder());
        platform::Scene scratch;
        auto checked = library.CheckLevel(4, scratch);
        ASSERT_FALSE(checked.Ok());
        // A substring is enough, so a case can name just the field, as the slider's does.
        EXPECT_NE(checked.Fault().message.find(c.message), std::string::npos) << checked.Fault().message;
    }
}

} // namespace
