#pragma once
// The run's progress, on the player: experience and levels, the boss request, the upgrade panel's opening, the
// seven in-run upgrades, the upgrade icons' layout and the meteor countdown.

#include "platform/core/Behaviour.h"
#include "platform/core/Types.h"

#include <string>
#include <vector>

namespace platform {
class UiImage;
class UiRect;
class UiSlider;
class UiText;
} // namespace platform

class PlayerProgress : public platform::Behaviour {
    GAME_CLASS(PlayerProgress, platform::Behaviour)
public:
    platform::Ref<platform::UiSlider> experienceSlider;
    platform::Ref<platform::UiSlider> bossSlider;
    // Every label that shows the player's level.
    std::vector<platform::Ref<platform::UiText>> levelText;
    // The upgrade panel; inactive during play.
    platform::ObjectRef progressPanel;
    platform::TemplateRef helperTemplate;
    platform::ObjectRef helperSpawnPoint;
    platform::TemplateRef meteorTemplate;
    // The seven upgrade buttons in upgrade order (damage, attack speed, move speed, extra bullet, meteor, dinosaur,
    // health); child 1 of each carries its level label.
    std::vector<platform::ObjectRef> progressButtons;
    // The line on each upgrade card saying what its next choice does, in upgrade order; empty for none.
    std::vector<platform::Ref<platform::UiText>> effectTexts;
    // Shown again when a choice ends the pause.
    std::vector<platform::ObjectRef> disabledObjects;
    float damageProgress = 0.0f;
    float attackSpeedProgress = 0.0f;
    float moveSpeedProgress = 0.0f;
    float meteorDefaultCooldown = 0.0f;
    float meteorReduceValue = 0.0f;
    // Its fill shows how much of the meteor interval has passed.
    platform::Ref<platform::UiImage> meteorImage;
    float helperScaleProgress = 0.0f;
    float helperDamageProgress = 0.0f;
    float healthProgress = 0.0f;
    // Growth of the player's model per level-up, on each axis, while its x scale stays within maxScale.
    float scaleProgress = 0.0f;
    float maxScale = 0.0f;
    platform::ObjectRef levelUpVFX;
    platform::TemplateRef levelUpSFX;
    // The seven upgrade icons in upgrade order; each is shown from the first choice of its upgrade.
    std::vector<platform::ObjectRef> tempProgressIcons;
    // Where the shown icons go, one arrangement per count of shown icons.
    std::vector<platform::Ref<platform::UiRect>> OneObjectSpawnPoints;
    std::vector<platform::Ref<platform::UiRect>> TwoObjectsSpawnPoints;
    std::vector<platform::Ref<platform::UiRect>> ThreeObjectsSpawnPoints;
    std::vector<platform::Ref<platform::UiRect>> FourObjectsSpawnPoints;
    std::vector<platform::Ref<platform::UiRect>> FiveObjectsSpawnPoints;
    std::vector<platform::Ref<platform::UiRect>> SixObjectsSpawnPoints;
    std::vector<platform::Ref<platform::UiRect>> SevenObjectsSpawnPoints;

    // Upgrade order, shared by progressButtons and tempProgressIcons.
    static constexpr int kUpgradeCount = 7;
    // Each upgrade can be chosen this many times in a run.
    static constexpr int kMaxChoices = 4;

    void AddExperience(int Experience);

    // Bound to the upgrade buttons; nothing in the code calls them.
    void DamageProgress();
    void AttackSpeedProgress();
    void MoveSpeedProgress();
    void AddBulletProgress();
    void MeteorProgress();
    void AddDino();
    void HealthProgress();

    void OnCreate() override;
    void OnFrame() override;
    platform::Result<void> CheckContent() const;

public:
    // Read-only views for the run report and the timeline (the counters start at 1).
    int Level() const { return _level; }
    int UpgradeCount(int upgradeIndex) const {
        const int counters[7] = {_damageLvl, _attackSpeedLvl, _moveSpeedLvl, _bulletLvl,
                                 _meteorLvl, _dinoLvl,        _healthLvl};
        return upgradeIndex >= 0 && upgradeIndex < 7 ? counters[upgradeIndex] - 1 : 0;
    }

private:
    platform::Routine EnableProgress();
    void SortIcons();
    void SpawnMeteor();

    void ShowLevel() const;
    // Writes each card's effect line from the values the next choice of its upgrade would change.
    void ShowEffects() const;
    std::string EffectOf(int upgradeIndex) const;
    void LevelUp(platform::UiSlider &bar);
    void GrowModel() const;
    void AdvanceMeteorCountdown();
    void ReLayOutIcons();
    void FinishUpgrade(int index, int &counter);
    bool AnyUpgradeLeft() const;
    const std::vector<platform::Ref<platform::UiRect>> *ArrangementFor(std::size_t count) const;

    float _meteorImageTimeToWait = 1.0f;
    float _meteorImageWaitTime = 0.0f;
    std::vector<platform::ObjectRef> _activateProgressIcons;
    platform::Vec3 _meteorSpawnPoint{0.0f, 0.0f, 0.0f};
    int _damageLvl = 1;
    int _attackSpeedLvl = 1;
    int _moveSpeedLvl = 1;
    int _bulletLvl = 1;
    int _dinoLvl = 1;
    int _meteorLvl = 1;
    int _healthLvl = 1;
    float _meteorTimeToWait = 0.0f;
    float _meteorWaitTime = 0.0f;
    int _level = 0;
    bool _spawnBoss = false;
    bool _sortIcons = false;
};
