#pragma once
// The progression arena (tests/data/progression): a player with PlayerProgress, its HUD, the upgrade panel with the
// seven buttons on a holder of three slots, the icon arrangements and a flat ground. Helpers drive it the way a
// player would: collect experience, wait for the panel, tap an offered button.

#include "meta/StartProgress.h"
#include "platform/content/ContentLibrary.h"
#include "platform/physics/PhysicsLayers.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "progression/PlayerProgress.h"
#include "support/GameFixture.h"

#include <string>
#include <string_view>
#include <vector>

namespace progressiontest {

// Upgrade order, as the buttons and icons are authored.
enum Upgrade { kDamage, kAttackSpeed, kMoveSpeed, kBullet, kMeteor, kDino, kHealth };
inline constexpr const char *kUpgradeNames[] = {"Damage", "AttackSpeed", "MoveSpeed", "Bullet",
                                                "Meteor", "Dino",        "Health"};

// Values authored in the arena.
inline constexpr float kStoredShotInterval = 0.5f;
inline constexpr float kStoredHealth = 100.0f;
inline constexpr float kStoredDamage = 10.0f;
inline constexpr float kPlayerMoveSpeed = 5.0f;
inline constexpr float kMeteorDefaultCooldown = 4.0f;
inline constexpr float kMeteorReduceValue = 0.75f;
inline constexpr int kOfferSlots = 3;

class ProgressionTest : public GameFixture {
protected:
    void SetUp() override {
        UseContentFrom(GAME_TEST_DATA "/progression");
        UsePhysicsLayers();
        store->SetFloat("AttackSpeedValue", kStoredShotInterval);
        StartProgress::_newHealth = kStoredHealth;
        StartProgress::_newDamage = kStoredDamage;
        LoadLevel(1);
    }
    // The arena is authored so that nothing in it warns: a warning means a test drove it somewhere unplanned.
    void TearDown() override {
        for (const platform::LogLine &line : log.Lines())
            EXPECT_LT(line.level, platform::LogLevel::Warning) << line.tag << ": " << line.text;
    }

    // The arena's collision layers, as the game loads them from content.
    void UsePhysicsLayers() {
        auto text = content.ReadFile("physics.json");
        ASSERT_TRUE(text.Ok()) << text.Fault().message;
        auto layers = platform::ParsePhysicsLayers(*text);
        ASSERT_TRUE(layers.Ok()) << layers.Fault().message;
        static_cast<platform::BulletPhysicsWorld &>(engine->Physics()).SetLayers(std::move(*layers));
    }

    platform::SceneObject &Root(std::string_view name) {
        platform::SceneObject *object = scene().FindByName(name);
        EXPECT_NE(object, nullptr) << name;
        return *object;
    }
    platform::SceneObject &Ui(std::string_view path) {
        platform::SceneObject *object = Root("Canvas").FindChild(path);
        EXPECT_NE(object, nullptr) << path;
        return *object;
    }
    platform::SceneObject &Player() { return Root("Player"); }
    PlayerProgress &Progress() { return *scene().FindSingle<PlayerProgress>(); }
    platform::UiSlider &ExperienceBar() { return *Ui("Hud/ExperienceBar").Get<platform::UiSlider>(); }
    platform::UiSlider &BossBar() { return *Ui("Hud/BossBar").Get<platform::UiSlider>(); }
    std::string LevelLabel(int which = 1) {
        return Ui(which == 1 ? "Hud/LevelLabel" : "Hud/LevelLabel2").Get<platform::UiText>()->text;
    }
    platform::SceneObject &Panel() { return Ui("UpgradePanel"); }
    platform::SceneObject &Holder() { return Ui("UpgradePanel/Holder"); }
    platform::SceneObject *Button(int upgrade) {
        return Holder().FindChild(std::string(kUpgradeNames[upgrade]) + "Button");
    }
    std::string ButtonLabel(int upgrade) { return Button(upgrade)->FindChild("Label")->Get<platform::UiText>()->text; }
    platform::SceneObject &Icon(int upgrade) { return Ui(std::string("Hud/Icons/") + kUpgradeNames[upgrade] + "Icon"); }
    platform::UiRect &RectOf(platform::SceneObject &object) { return *object.Get<platform::UiRect>(); }
    platform::UiRect &Slot(int k) { return RectOf(Ui("UpgradePanel/Slot" + std::to_string(k))); }
    platform::UiRect &ArrangementRect(int count, int k) {
        return RectOf(Ui("Arrangements/Arrangement" + std::to_string(count) + "/R" + std::to_string(k)));
    }

    // Adds exactly what the experience bar still needs for a level-up.
    void LevelUpNow() {
        platform::UiSlider &bar = ExperienceBar();
        Progress().AddExperience(static_cast<int>(bar.MaxValue() - bar.Value()));
    }
    // Runs the frames of the second of game time after a level-up, plus one, by when the panel has opened.
    void WaitForPanel() { RunFrames(61); }

    // The index among the holder's candidates (the children before the last four) of an upgrade's button.
    int CandidateIndex(int upgrade) {
        platform::SceneObject &holder = Holder();
        for (std::size_t i = 0; i + 4 < holder.ChildCount(); ++i)
            if (holder.Child(i) == Button(upgrade))
                return static_cast<int>(i);
        ADD_FAILURE() << kUpgradeNames[upgrade] << " is no longer offered";
        return 0;
    }
    // Scripts the next draw so that this upgrade lands on slot 0 and the other slots take the first candidates left.
    void ScriptOffer(int upgrade) {
        random.PushInt(CandidateIndex(upgrade));
        for (int k = 1; k < kOfferSlots; ++k)
            random.PushInt(0);
    }

    // A press lifted on the button's centre, as a finger would tap it.
    void TapObject(platform::SceneObject &object) { Tap(RectOf(object).ScreenRect().Center()); }

    // Levels up, waits for the panel, and taps this upgrade's button on it.
    void TakeUpgrade(int upgrade) {
        ScriptOffer(upgrade);
        LevelUpNow();
        WaitForPanel();
        ASSERT_TRUE(Panel().OwnActive());
        ASSERT_TRUE(Button(upgrade)->OwnActive());
        TapObject(*Button(upgrade));
        ASSERT_FALSE(Panel().OwnActive()) << "the tap on " << kUpgradeNames[upgrade] << " did not choose it";
    }

    // Root objects of the scene with this name (spawned copies carry their template's name).
    int CountRoots(std::string_view name) {
        std::vector<platform::SceneObject *> roots;
        scene().Roots(roots);
        int count = 0;
        for (const platform::SceneObject *object : roots)
            if (object->Name() == name && !object->RemovalPending())
                ++count;
        return count;
    }
    std::vector<platform::SceneObject *> RootsNamed(std::string_view name) {
        std::vector<platform::SceneObject *> roots;
        scene().Roots(roots);
        std::vector<platform::SceneObject *> found;
        for (platform::SceneObject *object : roots)
            if (object->Name() == name && !object->RemovalPending())
                found.push_back(object);
        return found;
    }

    platform::SceneObject &SpawnFrom(const char *templatePath, platform::Vec3 at) {
        auto loaded = content.Template(templatePath, scene());
        EXPECT_TRUE(loaded.Ok()) << loaded.Fault().message;
        return scene().Spawn(**loaded, at, platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
};

} // namespace progressiontest
