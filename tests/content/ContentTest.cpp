// The shipped content (content/): every level loads with the engine set up as the game sets it up, level 1 plays
// for a while without a fault, and a misspelled field in a copy of it is refused with a message that says where.

#include "enemies/Enemy.h"
#include "meta/GameOverMenu.h"
#include "platform/audio/SilentAudio.h"
#include "platform/core/Random.h"
#include "platform/physics/Collider.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiRect.h"
#include "player/PlayerHealth.h"
#include "player/PlayerMovement.h"
#include "progression/Helper.h"
#include "support/GameFixture.h"
#include "world/GroundGeneration.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

namespace {

// Runs the real game content through the engine and checks the log, the scene and the recorded
// sounds for signs of a fault. Tests first call UseShippedContent, which relaunches the engine on
// that content, then load a level and, where play is needed, tap the play button to set time
// running. Complaints gathers the logged warnings that must stay absent. The broken-content cases
// go the other way: LoadBroken spoils one text in one file and hands back the loader's message for
// comparison.
std::string ReadText(const std::filesystem::path &path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class ContentTest : public GameFixture {
protected:
    // The game's own set-up on top of the fixture: the engine launched again on the shipped content, so that the
    // runtime reads its collision layers and its sounds, with a seeded random source like the game's.
    void UseShippedContent() {
        UseContentFrom(GAME_CONTENT_DIR);
        // Checked by name before the launch, so that a missing file is reported as such and not as
        // odd collisions or silence later on.
        for (const char *file : {"physics.json", "sounds.json"})
            ASSERT_TRUE(content.ReadFile(file)) << "the shipped content has no " << file;
        // The fixture's random source is cleared so that the seed below decides the random
        // numbers, and a failure can be repeated.
        platform::RuntimeOptions options = LaunchOptions();
        options.random = nullptr;
        options.seed = kSeed;
        Launch(options);
        ASSERT_NE(runtime, nullptr);
    }

    // Warnings and errors name content faults found at run time: unknown layers, clips, animation parameters.
    std::vector<std::string> Complaints() const {
        // Returned as text and compared with an empty list by the tests, so a failure prints the
        // complaints themselves and not just their number.
        std::vector<std::string> found;
        for (const platform::LogLine &line : log.Lines())
            if (line.level >= platform::LogLevel::Warning)
                found.push_back(line.tag + ": " + line.text);
        return found;
    }

    // Finds the button by the operation it performs, so moving or renaming it in the content does
    // not break the tests. The first match is tapped at its centre through the ordinary pointer
    // path.
    void TapButton(const std::string &operation) {
        std::vector<platform::UiButton *> buttons;
        scene().FindAll(buttons);
        for (platform::UiButton *button : buttons)
            if (button->operation == operation) {
                Tap(button->Object().Get<platform::UiRect>()->ScreenRect().Center());
                return;
            }
        FAIL() << "no active button for " << operation;
    }

    // Loads a copy of the shipped content with one text replaced in one file and returns the loader's message.
    std::string LoadBroken(int level, const std::string &file, const std::string &from, const std::string &to) {
        std::string text = ReadText(std::filesystem::path(GAME_CONTENT_DIR) / file);
        const std::size_t at = text.find(from);
        // Without this check a later edit of the content could leave the file unspoiled and the
        // case testing nothing. The function returns a string, so it cannot use a fatal assertion;
        // it records the failure and returns an empty message, which the caller also rejects.
        if (at == std::string::npos) {
            ADD_FAILURE() << file << " no longer holds " << from;
            return {};
        }
        // Only the first occurrence is replaced, so the text to find must be specific enough to
        // hit the intended object.
        text.replace(at, from.size(), to);
        // Must happen before the level is requested: templates once read are kept, and a file
        // changed afterwards would go unnoticed.
        WriteContent(file, text);
        // The request is carried out by the next frame, so one frame has to run before the fault
        // is read. No fault gives an empty string, meaning the broken copy loaded.
        engine->RequestLevel(level);
        engine->RunFrame(kFrame);
        return engine->LoadFault() ? engine->LoadFault()->message : std::string();
    }

    static constexpr std::uint64_t kSeed = 7;
};

TEST_F(ContentTest, EveryLevelLoadsWithoutComplaint) {
    UseShippedContent();
    int loaded = 0;
    // Counts up from 0 and stops at the first number without a level. A gap would end the loop
    // early, which the expected count of 4 (levels 0 to 3) reveals.
    for (int level = 0; content.HasLevel(level); ++level) {
        LoadLevel(level);
        ++loaded;
    }
    EXPECT_EQ(loaded, 4) << "the start level and the three playable levels";
    EXPECT_EQ(Complaints(), std::vector<std::string>{});
}

TEST_F(ContentTest, LevelOnePlaysFromTheShopWithoutFaults) {
    UseShippedContent();
    LoadLevel(1);
    TapButton("PlayButton");
    // Stops here if time is still frozen, since the frames below would then pass without any play
    // and the later checks would fail for a misleading reason.
    ASSERT_GT(engine->GetTime().timeScale, 0.0f) << "the play button must start the run";

    // A finger circles on the joystick, as a player kiting the crowd.
    const platform::Vec2 centre = ui->Size() * platform::Vec2(0.5f, 0.3f);
    Press(centre);
    // 900 frames are 15 seconds of play. The angle grows by 0.01 radians a frame, 9 radians in
    // all, so the finger makes almost one and a half turns at 80 units from where it was pressed.
    for (int frame = 0; frame < 900; ++frame) {
        const float angle = static_cast<float>(frame) * 0.01f;
        DragTo(centre + platform::Vec2(std::cos(angle), std::sin(angle)) * 80.0f);
        RunFrames(1);
    }
    Release(centre);
    RunFrames(1);

    EXPECT_EQ(engine->LoadFault(), nullptr);
    EXPECT_EQ(Complaints(), std::vector<std::string>{});
    // The player can no longer be found once dead, so a null here means the run was lost.
    ASSERT_NE(scene().FindSingle<PlayerMovement>(), nullptr) << "the player died within 15 s of the first level";
    EXPECT_GT(scene().CountActive(platform::ClassOf<Enemy>()), 0u);
    EXPECT_GT(GameOverMenu::_kills, 0) << "the player's bullets never killed an enemy";
    std::vector<GroundGeneration *> tiles;
    scene().FindAll(tiles);
    EXPECT_GT(tiles.size(), 4u) << "the ground did not grow under the moving player";
}

// The sounds of play's events come from the SoundSource beside the behaviour that acts, with the shipped clips.
TEST_F(ContentTest, AGemCollectedAHurtABiteAndTheBossArrivingAreHeard) {
    UseShippedContent();
    LoadLevel(1);
    TapButton("PlayButton");
    // The cast gives null for any other audio class; the silent one is needed because it keeps a
    // record of what was played.
    auto *audio = dynamic_cast<platform::SilentAudio *>(runtime->GetAudio());
    ASSERT_NE(audio, nullptr);
    // Counts over the whole record, not since the last call, so an expected 1 further down also
    // rules out a second play from an earlier step.
    const auto heard = [&](std::string_view clip) {
        int count = 0;
        for (const platform::PlayRecord &play : audio->Plays())
            count += play.clip == clip ? 1 : 0;
        return count;
    };
    const auto spawn = [&](const char *path, platform::Vec3 at) -> platform::SceneObject & {
        auto loaded = content.Template(path, scene());
        EXPECT_TRUE(loaded.Ok()) << loaded.Fault().message;
        return scene().Spawn(**loaded, at, platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    };
    PlayerMovement &player = *scene().FindSingle<PlayerMovement>();
    const platform::Vec3 at = player.GetTransform().Position();

    spawn("enemies/Experience", at + platform::Vec3(3.0f, 0.0f, 0.0f));
    RunFrames(1);
    EXPECT_EQ(heard("gem"), 0) << "a gem is heard when collected, not when it drops";
    RunSeconds(1.0f);
    EXPECT_EQ(heard("gem"), 1);

    // The sound is expected straight after the call, with no frame between.
    player.Object().Get<PlayerHealth>()->TakeDamage(1.0f);
    EXPECT_EQ(heard("playerHurt"), 1);

    // Enemy and helper stand 6 units to one side of the player and 5 to the other, 11 apart, so
    // they do not touch in the frame that follows. The bite then comes only from the contact
    // handed to the helper directly.
    platform::SceneObject &enemy = spawn("enemies/Fast", at + platform::Vec3(0.0f, 0.0f, 6.0f));
    platform::SceneObject &dino = spawn("player/Dino", at + platform::Vec3(0.0f, 0.0f, -5.0f));
    RunFrames(1);
    EXPECT_EQ(heard("bite"), 0);
    dino.Get<Helper>()->OnCollisionStay(*enemy.Get<platform::Collider>());
    EXPECT_EQ(heard("bite"), 1);

    spawn("enemies/Boss", at + platform::Vec3(0.0f, 0.0f, 20.0f));
    RunFrames(1);
    EXPECT_EQ(heard("bossArrival"), 1);
    EXPECT_EQ(Complaints(), std::vector<std::string>{});
}

TEST_F(ContentTest, APointerStormDuringPlayBreaksNothingAndTheGameStaysPlayable) {
    UseShippedContent();
    LoadLevel(1);
    TapButton("PlayButton");
    // Thousands of downs, drags and ups a second from several fingers, off the screen and NaN among them.
    platform::SeededRandom storm(99);
    const platform::Vec2 size = ui->Size();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (int frame = 0; frame < 300; ++frame) {
        for (int event = 0; event < 60; ++event) {
            const platform::PointerInput::Source finger = storm.Range(-1, 3);
            // Spreads each coordinate from 30% before the screen to 30% past it: on a width of
            // 1000, a value of 0 gives -300 and a value of 1 gives 1300.
            platform::Vec2 at(storm.Value() * size.x * 1.6f - size.x * 0.3f,
                              storm.Value() * size.y * 1.6f - size.y * 0.3f);
            // About one event in twenty gets a NaN x while its y stays a number.
            if (storm.Range(0, 20) == 0)
                at.x = nan;
            // Events are drawn without regard to what the finger did before, so drags and ups
            // without a down, and repeated downs, are part of the test.
            switch (storm.Range(0, 3)) {
            case 0:
                ui->Input().Down(finger, at);
                break;
            case 1:
                ui->Input().Move(finger, at);
                break;
            default:
                ui->Input().Up(finger, at);
                break;
            }
        }
        RunFrames(1);
    }
    // Lifts sources -1 to 2, so that no press left over from the storm competes with the finger
    // that steers below.
    for (platform::PointerInput::Source finger = -1; finger < 3; ++finger)
        ui->Input().Up(finger, size * 0.5f);
    RunFrames(2);
    ASSERT_EQ(engine->LoadFault(), nullptr);
    // Whatever the storm pressed (an upgrade offer may be open), a finger still steers the player once play runs.
    for (int i = 0; i < 40 && engine->GetTime().timeScale == 0.0f; ++i) {
        std::vector<platform::UiButton *> buttons;
        scene().FindAll(buttons);
        for (platform::UiButton *button : buttons)
            if (button->interactable && button->Object().ActiveInHierarchy()) {
                Tap(button->Object().Get<platform::UiRect>()->ScreenRect().Center());
                break;
            }
    }
    PlayerMovement *player = scene().FindSingle<PlayerMovement>();
    // Losing the run is a legitimate outcome of random input, so the steering check is skipped,
    // not failed. The load fault was already checked above.
    if (!player)
        GTEST_SKIP() << "the run ended during the storm";
    const platform::Vec3 before = player->GetTransform().Position();
    const platform::Vec2 touch = size * platform::Vec2(0.5f, 0.3f);
    Press(touch);
    DragTo(touch + platform::Vec2(120.0f, 0.0f));
    // Half a second of a steady drag to the right; moving more than 1 unit along x is enough to
    // show that the touch reached the player.
    RunFrames(30);
    Release(touch);
    EXPECT_GT(player->GetTransform().Position().x - before.x, 1.0f)
        << "a drag to the right no longer steers the player";
}

// One spoiled text and the message it must cause. The level has to be one whose loading reaches
// the file, and the name becomes part of the test's name, so it must be unique and made of
// letters, digits or underscores.
struct BrokenCase {
    const char *name;
    int level;
    const char *file;
    const char *from;
    const char *to;
    // Every part must occur somewhere in the message, in any order; a case may give loose parts or
    // one whole sentence.
    std::vector<std::string> expected;
};

// One fixture per case: the content library keeps the templates it has read.
class BrokenContentTest : public ContentTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenContentTest, AMisspelledFieldNamesFileObjectAndField) {
    const BrokenCase &c = GetParam();
    UseShippedContent();
    const std::string message = LoadBroken(c.level, c.file, c.from, c.to);
    // An empty message also results when the text to replace was not found; that failure has then
    // been recorded already.
    ASSERT_FALSE(message.empty()) << "the broken copy loaded";
    for (const std::string &part : c.expected)
        EXPECT_NE(message.find(part), std::string::npos) << message << "\n  lacks " << part;
}

// Misspellings must be reported with file, object and field: "groundTemplat" in levels/2.json has
// to come back as GroundSpawner.groundTemplat on Ground. The cases with two components insert an
// extra one before the original text, so the JSON stays well formed and the refusal falls on the
// second of the pair. Out-of-range cases check that the message gives the allowed limits and the
// value found.
INSTANTIATE_TEST_SUITE_P(
    Content, BrokenContentTest,
    ::testing::Values(BrokenCase{"LevelOverride",
                                 2,
                                 "levels/2.json",
                                 "\"groundTemplate\"",
                                 "\"groundTemplat\"",
                                 {"levels/2.json", "Ground", "GroundSpawner.groundTemplat"}},
                      BrokenCase{"SharedTemplate",
                                 1,
                                 "templates/world/Arena.json",
                                 "\"moveSpeed\": 6",
                                 "\"moveSped\": 6",
                                 {"templates/world/Arena.json", "Player", "PlayerMovement.moveSped"}},
                      BrokenCase{"EnemyTemplate",
                                 1,
                                 "templates/enemies/Fast.json",
                                 "\"increaseHealthValue\"",
                                 "\"increaseHealth\"",
                                 {"templates/enemies/Fast.json", "Fast", "FastEnemy.increaseHealth"}},
                      // A scale that fits a float but overflows every position of the ground grown from it.
                      BrokenCase{"HugeScaleOnTheFirstTile",
                                 1,
                                 "levels/1.json",
                                 "{\"name\": \"FirstTile\", \"template\": \"world/TileGrass\"}",
                                 "{\"name\": \"FirstTile\", \"template\": \"world/TileGrass\", \"scale\": 1e38}",
                                 {"levels/1.json: FirstTile.scale: must be between -1000 and 1000, got 1e+38"}},
                      BrokenCase{"SpeedOutOfRange",
                                 1,
                                 "templates/enemies/Fast.json",
                                 "\"moveSpeed\": 4.3",
                                 "\"moveSpeed\": 1e30",
                                 {"templates/enemies/Fast.json: Fast > FastEnemy.moveSpeed: must be between 0 and "
                                  "1000, got 1e+30"}},
                      BrokenCase{"TwoBodies",
                                 1,
                                 "templates/enemies/Fast.json",
                                 "{\"class\": \"RigidBody\", \"mass\": 2,",
                                 "{\"class\": \"RigidBody\"}, {\"class\": \"RigidBody\", \"mass\": 2,",
                                 {"templates/enemies/Fast.json: Fast > RigidBody: an object holds at most one "
                                  "RigidBody, and this one already has one"}},
                      BrokenCase{"TwoColliders",
                                 1,
                                 "templates/enemies/Fast.json",
                                 "{\"class\": \"CapsuleCollider\",",
                                 "{\"class\": \"SphereCollider\", \"layer\": \"Enemy\"}, {\"class\": "
                                 "\"CapsuleCollider\",",
                                 {"templates/enemies/Fast.json: Fast > CapsuleCollider: an object holds at most one "
                                  "Collider, and this one already has a SphereCollider"}},
                      BrokenCase{"TwoEnemyKinds",
                                 1,
                                 "templates/enemies/Fast.json",
                                 "{\"class\": \"FastEnemy\",",
                                 "{\"class\": \"SplitEnemy\"}, {\"class\": \"FastEnemy\",",
                                 {"templates/enemies/Fast.json: Fast > FastEnemy: an object holds at most one Enemy, "
                                  "and this one already has a SplitEnemy"}},
                      BrokenCase{"UnknownMusicLoop",
                                 1,
                                 "levels/1.json",
                                 "\"loop\": \"musicMeadow\"",
                                 "\"loop\": \"musicMeddow\"",
                                 {"levels/1.json: Light > MusicPlayer.loop: \"musicMeddow\" is not a music loop of "
                                  "sounds.json"}},
                      // An effect is not a loop, though sounds.json has it.
                      BrokenCase{
                          "EffectAsTheBossLoop",
                          2,
                          "levels/2.json",
                          "\"intenseLoop\": \"musicDesertBoss\"",
                          "\"intenseLoop\": \"bossArrival\"",
                          {"levels/2.json: Light > MusicPlayer.intenseLoop: \"bossArrival\" is not a music loop"}},
                      BrokenCase{"TwoPlayers",
                                 1,
                                 "templates/world/Arena.json",
                                 "{\"class\": \"PlayerMovement\",",
                                 "{\"class\": \"PlayerMovement\", \"joystickMovement\": null}, {\"class\": "
                                 "\"PlayerMovement\",",
                                 {"> PlayerMovement: an object holds at most one PlayerMovement, and this one already "
                                  "has one"}}),
    [](const ::testing::TestParamInfo<BrokenCase> &info) { return std::string(info.param.name); });

} // namespace
