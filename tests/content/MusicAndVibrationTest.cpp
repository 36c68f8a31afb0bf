// What the shipped levels do with the music and the phone's motor: each level loops its own music, the boss turns
// it to the boss loop until it dies; the hero's hurt (rate-limited), a level-up and the boss's death pulse the
// motor while the player's setting is on, and nothing while it is off.

#include "enemies/Boss.h"
#include "meta/GameSettings.h"
#include "platform/audio/SilentAudio.h"
#include "platform/services/Vibration.h"
#include "player/PlayerHealth.h"
#include "player/PlayerMovement.h"
#include "support/GameFixture.h"

#include <vector>

namespace {

class RecordingVibration final : public platform::Vibration {
public:
    std::vector<int> pulses;

protected:
    void Start(int milliseconds) override { pulses.push_back(milliseconds); }
};

class MusicAndVibrationTest : public GameFixture {
protected:
    void SetUp() override {
        UseContentFrom(GAME_CONTENT_DIR);
        Launch(LaunchOptions());
        engine->SetVibration(&vibration);
    }
    void TearDown() override { engine->SetVibration(nullptr); }

    platform::SceneObject &Spawn(const char *path, platform::Vec3 offset) {
        auto loaded = content.Template(path, scene());
        EXPECT_TRUE(loaded.Ok()) << loaded.Fault().message;
        const platform::Vec3 at = scene().FindSingle<PlayerMovement>()->GetTransform().Position() + offset;
        return scene().Spawn(**loaded, at, platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    platform::SilentAudio &Audio() { return *dynamic_cast<platform::SilentAudio *>(runtime->GetAudio()); }

    RecordingVibration vibration;
};

TEST_F(MusicAndVibrationTest, EachLevelLoopsItsMusicAndTheBossTurnsItIntenseUntilItDies) {
    const struct {
        int level;
        const char *loop, *boss;
    } levels[] = {{1, "musicMeadow", "musicMeadowBoss"},
                  {2, "musicDesert", "musicDesertBoss"},
                  {3, "musicTundra", "musicTundraBoss"}};
    for (const auto &level : levels) {
        SCOPED_TRACE(level.level);
        LoadLevel(level.level);
        RunFrames(2);
        EXPECT_EQ(Audio().Music(), level.loop);
        EXPECT_EQ(Audio().IntenseMusic(), level.boss);
        EXPECT_LT(Audio().MusicVolume(), 1.0f) << "under the effects";
        EXPECT_FALSE(Audio().MusicIntense());
    }
    platform::SceneObject &boss = Spawn("enemies/Boss", platform::Vec3(0.0f, 0.0f, 20.0f));
    RunFrames(1);
    EXPECT_TRUE(Audio().MusicIntense());
    boss.Get<Boss>()->TakeDamage(1.0e9f);
    RunFrames(2);
    EXPECT_FALSE(Audio().MusicIntense()) << "the boss is gone";
    EXPECT_EQ(Audio().Music(), "musicTundra");
}

TEST_F(MusicAndVibrationTest, HurtLevelUpAndTheBossDeathPulseWhileTheSettingIsOn) {
    const auto pulsesOfEach = [&] {
        LoadLevel(1);
        RunFrames(2);
        PlayerHealth &health = *scene().FindSingle<PlayerHealth>();
        for (int hit = 0; hit < 5; ++hit)
            health.TakeDamage(0.1f); // a swarm's hits in one moment: one pulse
        RunSeconds(0.6f);
        health.TakeDamage(0.1f);
        Spawn("effects/LevelUp", platform::Vec3(0.0f));
        RunFrames(1);
        Spawn("enemies/Boss", platform::Vec3(0.0f, 0.0f, 20.0f)).Get<Boss>()->TakeDamage(1.0e9f);
        RunFrames(2);
    };
    pulsesOfEach();
    // The win then clears the field with each enemy's death effect, the boss's blast again among them: a second
    // call replaces the first in the browser, so it is felt as one.
    ASSERT_GE(vibration.pulses.size(), 4u);
    EXPECT_EQ(std::vector<int>(vibration.pulses.begin(), vibration.pulses.begin() + 4),
              (std::vector<int>{40, 40, 80, 300}));
    for (std::size_t i = 4; i < vibration.pulses.size(); ++i)
        EXPECT_EQ(vibration.pulses[i], 300);

    vibration.pulses.clear();
    EXPECT_FALSE(GameSettings::Toggle(*store, GameSettings::kVibrationKey));
    GameSettings::ApplyTo(*store, vibration);
    pulsesOfEach();
    EXPECT_TRUE(vibration.pulses.empty());
}

TEST(VibrationTest, ADesktopHasNoMotorAndAPulseIsClampedToASecond) {
    RecordingVibration vibration;
    vibration.Pulse(5000, 0.0, 0.0);
    vibration.Pulse(0, 0.0, 1.0);
    EXPECT_EQ(vibration.pulses, (std::vector<int>{platform::Vibration::kMaxMilliseconds}));
    // The desktop's motor is the one that does nothing, and a pulse on it is harmless.
    platform::OpenVibration()->Pulse(40, 0.0, 0.0);
}

} // namespace
