// Pausing a run in the shipped arena: from each state the game can be in, what a pause does to the time scale and
// what resuming gives back; and the settings the pause panel keeps in the store.
#include "meta/GameSettings.h"
#include "meta/PauseMenu.h"
#include "platform/audio/SilentAudio.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiText.h"
#include "player/PlayerHealth.h"
#include "support/GameFixture.h"
#include "world/DamageNumbers.h"

#include <functional>

namespace {

class PauseTest : public GameFixture {
public:
    // The states a run can be in, each reached as the game reaches it (the upgrade panel and the social service's
    // cover by what they do: show a panel and stop time, or only stop time).
    void Play() { TapUi("Shop/PlayButton"); }
    void OpenUpgradePanel() {
        Play();
        Ui("UpgradePanel").SetOwnActive(true);
        engine->SetTimeScale(0.0f);
        RunFrames(1);
    }
    void PlayerDies() {
        Play();
        scene().FindSingle<PlayerHealth>()->TakeDamage(1.0e6f);
        RunFrames(2);
    }
    // In the background a phone app runs no frames, so the run is just as it was when the focus went; coming back,
    // the program pauses it (the table's Pause below) instead of dropping the player into the fight.
    void LoseFocusDuringPlay() {
        Play();
        RunSeconds(0.5f);
    }
    void CoverWithSocialScreens() {
        Play();
        engine->SetTimeScale(0.0f);
        RunFrames(1);
    }

protected:
    void SetUp() override {
        UseContentFrom(GAME_CONTENT_DIR);
        Launch(LaunchOptions());
        LoadLevel(1);
        RunFrames(2);
    }

    platform::SceneObject &Ui(std::string_view path) {
        platform::SceneObject *object = scene().FindByName("Arena")->FindChild("Canvas/" + std::string(path));
        EXPECT_NE(object, nullptr) << path;
        return *object;
    }
    void TapUi(std::string_view path) {
        Tap(Ui(path).Get<platform::UiRect>()->ScreenRect().Center());
        RunFrames(1);
    }
    bool Shown(std::string_view path) { return Ui(path).ActiveInHierarchy(); }
    std::string Text(std::string_view path) { return Ui(path).Get<platform::UiText>()->text; }
    PauseMenu &Menu() { return *scene().FindSingle<PauseMenu>(); }
    float Scale() const { return engine->TimeScale(); }
};

struct PauseCase {
    const char *name;
    // Brings the game into the state; the shop is open before it.
    std::function<void(PauseTest &)> enter;
    bool buttonShown;
    float scaleBefore;
    bool pauses;
};

} // namespace

TEST_F(PauseTest, FromEachStateAPauseKeepsTheTimeScaleItFoundAndResumingGivesItBack) {
    const PauseCase cases[] = {
        {"play", &PauseTest::Play, true, 1.0f, true},
        {"shop open", [](PauseTest &) {}, false, 0.0f, false},
        {"upgrade panel", &PauseTest::OpenUpgradePanel, false, 0.0f, false},
        {"results", &PauseTest::PlayerDies, false, 1.0f, false},
        // The social service's cover stops the game without a panel: a pause under it keeps it stopped.
        {"social service covering", &PauseTest::CoverWithSocialScreens, true, 0.0f, true},
        {"focus lost during play", &PauseTest::LoseFocusDuringPlay, true, 1.0f, true},
    };
    for (const PauseCase &c : cases) {
        SCOPED_TRACE(c.name);
        LoadLevel(1);
        RunFrames(2);
        c.enter(*this);
        EXPECT_EQ(Shown("Pause/Button"), c.buttonShown);
        EXPECT_FLOAT_EQ(Scale(), c.scaleBefore);
        // What Esc, P and the focus coming back do.
        Menu().Pause();
        RunFrames(1);
        EXPECT_EQ(Menu().IsPaused(), c.pauses);
        EXPECT_EQ(Shown("Pause/Panel"), c.pauses);
        EXPECT_FALSE(Shown("Pause/Button")) << "never two pauses at once";
        EXPECT_FLOAT_EQ(Scale(), c.pauses ? 0.0f : c.scaleBefore);
        if (!c.pauses)
            continue;
        Menu().Pause();
        TapUi("Pause/Panel/Resume");
        EXPECT_FALSE(Shown("Pause/Panel"));
        EXPECT_FLOAT_EQ(Scale(), c.scaleBefore);
        EXPECT_TRUE(Shown("Pause/Button"));
    }
}

TEST_F(PauseTest, TheButtonPausesAndTheShopsSettingsOpenThePanelOverTheShop) {
    TapUi("Shop/PlayButton");
    RunSeconds(0.5f);
    TapUi("Pause/Button");
    EXPECT_TRUE(Menu().IsPaused());
    const double gameTime = engine->GetTime().gameTime;
    RunSeconds(1.0f);
    EXPECT_DOUBLE_EQ(engine->GetTime().gameTime, gameTime) << "no game time passes in the pause";
    TapUi("Pause/Panel/Restart");
    RunFrames(1);
    EXPECT_TRUE(Shown("Shop")) << "Restart reloads the level";
    EXPECT_FALSE(Shown("Pause/Panel"));

    TapUi("Shop/Settings");
    EXPECT_TRUE(Shown("Pause/Panel"));
    TapUi("Pause/Panel/Resume");
    EXPECT_FALSE(Shown("Pause/Panel"));
    EXPECT_TRUE(Shown("Shop"));
    EXPECT_FLOAT_EQ(Scale(), 0.0f) << "the shop keeps its own pause";
}

TEST_F(PauseTest, SettingsAreStoredReadBackAfterAReopenAndReachTheAudio) {
    TapUi("Shop/Settings");
    EXPECT_EQ(Text("Pause/Panel/Sound/Label"), "SOUND ON");
    EXPECT_EQ(Text("Pause/Panel/FrameRate/Label"), "FPS 60");
    TapUi("Pause/Panel/Sound");
    TapUi("Pause/Panel/Vibration");
    EXPECT_EQ(Text("Pause/Panel/DamageNumbers/Label"), "DAMAGE NUMBERS ON");
    ASSERT_TRUE(scene().FindSingle<DamageNumbers>()->IsShown());
    TapUi("Pause/Panel/DamageNumbers");
    EXPECT_EQ(Text("Pause/Panel/DamageNumbers/Label"), "DAMAGE NUMBERS OFF");
    EXPECT_FALSE(scene().FindSingle<DamageNumbers>()->IsShown()) << "the numbers of this run stop at once";
    for (int i = 0; i < 2; ++i)
        TapUi("Pause/Panel/FrameRate");
    EXPECT_EQ(Text("Pause/Panel/Sound/Label"), "SOUND OFF");
    EXPECT_EQ(Text("Pause/Panel/Music/Label"), "MUSIC ON");
    EXPECT_EQ(Text("Pause/Panel/Vibration/Label"), "VIBRATION OFF");
    EXPECT_EQ(Text("Pause/Panel/FrameRate/Label"), "FPS MAX");
    auto *audio = dynamic_cast<platform::SilentAudio *>(engine->GetAudio());
    ASSERT_NE(audio, nullptr);
    EXPECT_FALSE(audio->EffectsOn());
    EXPECT_TRUE(audio->MusicOn());
    audio->ClearPlays();
    TapUi("Pause/Panel/Music");
    EXPECT_TRUE(audio->Plays().empty()) << "a tap's sound is an effect, and effects are off";

    RunFrames(1);
    ReopenStore();
    EXPECT_FALSE(GameSettings::IsOn(*store, GameSettings::kSoundKey));
    EXPECT_FALSE(GameSettings::IsOn(*store, GameSettings::kMusicKey));
    EXPECT_FALSE(GameSettings::IsOn(*store, GameSettings::kVibrationKey));
    EXPECT_FALSE(GameSettings::IsOn(*store, GameSettings::kDamageNumbersKey));
    EXPECT_EQ(GameSettings::FrameRate(*store), 0);
    LoadLevel(1);
    EXPECT_FALSE(scene().FindSingle<DamageNumbers>()->IsShown()) << "the next run reads the setting";
}

TEST_F(PauseTest, TheFirstLaunchWritesEachMissingSwitchOnAndKeepsAChoiceMade) {
    store->SetInt(GameSettings::kMusicKey, 0);
    GameSettings::WriteDefaults(*store);
    for (const char *key : {GameSettings::kSoundKey, GameSettings::kVibrationKey, GameSettings::kDamageNumbersKey})
        EXPECT_EQ(store->GetInt(key), 1) << key;
    EXPECT_EQ(store->GetInt(GameSettings::kMusicKey), 0);
}

TEST(GameSettingsTest, FrameRateChoicesGoRoundAndAnUnknownOneReadsAsTheDefault) {
    EXPECT_EQ(GameSettings::NextFrameRate(30), 60);
    EXPECT_EQ(GameSettings::NextFrameRate(120), 0);
    EXPECT_EQ(GameSettings::NextFrameRate(0), 30);
    EXPECT_EQ(GameSettings::NextFrameRate(45), GameSettings::kDefaultFrameRate);
}
