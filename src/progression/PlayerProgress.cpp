/*
 * Turns collected experience into levels, and levels into a choice of upgrades that changes the
 * run. AddExperience feeds a level slider and a boss slider; a full level slider calls LevelUp,
 * which starts the EnableProgress routine, and that opens the panel and stops game time. The
 * upgrade operations each change one aspect of play and end in FinishUpgrade, which resumes time,
 * closes the panel and enforces the cap on choices. OnFrame drives the recurring meteor and lays
 * out the icons after a first choice. Much of the state lives in static members of other classes,
 * and CheckContent verifies the references and sizes that the rest uses untested.
 */
#include "progression/PlayerProgress.h"

#include "enemies/EnemySpawner.h"
#include "meta/StartProgress.h"
#include "platform/core/Engine.h"
#include "platform/ui/UiImage.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/UiSlider.h"
#include "platform/ui/UiText.h"
#include "player/HealthBar.h"
#include "player/PlayerBullet.h"
#include "player/PlayerHealth.h"
#include "player/PlayerMovement.h"
#include "player/PlayerRotation.h"
#include "player/PlayerShooting.h"
#include "progression/Helper.h"
#include "progression/UiPlacement.h"
#include "progression/UpgradeEffect.h"
#include "world/SoundDestroy.h"

#include <string>

namespace {

// Each level lasts this much more experience than the one before.
constexpr float kLevelThresholdStep = 50.0f;
// Game seconds between a level-up and the opening of the upgrade panel.
constexpr float kPanelDelaySeconds = 1.0f;
// A meteor starts this high above the point it falls on.
constexpr float kMeteorDropHeight = 10.0f;

// Indices into progressButtons and tempProgressIcons.
enum UpgradeIndex { kDamage, kAttackSpeed, kMoveSpeed, kBullet, kMeteor, kDino, kHealth };

// Stops at the first unset entry and names its zero-based index. An empty list passes, so a field
// that needs a certain length must have its size checked separately.
template <typename T> platform::Result<void> CheckAllSet(const std::vector<T> &entries, const char *field) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!entries[i])
            return platform::Error{std::string(field) + ": entry " + std::to_string(i) + " is not set"};
    return platform::Success();
}

} // namespace

// The operations and the routine are registered under text names, which do not follow when a
// method is renamed in code.
GAME_REGISTER(PlayerProgress) {
    c.OnePerObject();
    c.Field("experienceSlider", &PlayerProgress::experienceSlider);
    c.Field("bossSlider", &PlayerProgress::bossSlider);
    c.Field("levelText", &PlayerProgress::levelText);
    c.Field("progressPanel", &PlayerProgress::progressPanel);
    c.Field("helperTemplate", &PlayerProgress::helperTemplate);
    c.Field("helperSpawnPoint", &PlayerProgress::helperSpawnPoint);
    c.Field("meteorTemplate", &PlayerProgress::meteorTemplate);
    c.Field("progressButtons", &PlayerProgress::progressButtons);
    c.Field("effectTexts", &PlayerProgress::effectTexts);
    c.Field("disabledObjects", &PlayerProgress::disabledObjects);
    c.Field("damageProgress", &PlayerProgress::damageProgress, platform::kAmountRange);
    c.Field("attackSpeedProgress", &PlayerProgress::attackSpeedProgress, platform::kSecondsRange);
    c.Field("moveSpeedProgress", &PlayerProgress::moveSpeedProgress, platform::kSpeedRange);
    c.Field("meteorDefaultCooldown", &PlayerProgress::meteorDefaultCooldown, platform::kSecondsRange);
    c.Field("meteorReduceValue", &PlayerProgress::meteorReduceValue, platform::kSecondsRange);
    c.Field("meteorImage", &PlayerProgress::meteorImage);
    c.Field("helperScaleProgress", &PlayerProgress::helperScaleProgress, platform::FieldRange{0.0, 1000.0});
    c.Field("helperDamageProgress", &PlayerProgress::helperDamageProgress, platform::kAmountRange);
    c.Field("healthProgress", &PlayerProgress::healthProgress, platform::kAmountRange);
    c.Field("scaleProgress", &PlayerProgress::scaleProgress, platform::FieldRange{0.0, 1000.0});
    c.Field("maxScale", &PlayerProgress::maxScale, platform::FieldRange{0.0, 1000.0});
    c.Field("levelUpVFX", &PlayerProgress::levelUpVFX);
    c.Field("levelUpSFX", &PlayerProgress::levelUpSFX);
    c.Field("tempProgressIcons", &PlayerProgress::tempProgressIcons);
    c.Field("OneObjectSpawnPoints", &PlayerProgress::OneObjectSpawnPoints);
    c.Field("TwoObjectsSpawnPoints", &PlayerProgress::TwoObjectsSpawnPoints);
    c.Field("ThreeObjectsSpawnPoints", &PlayerProgress::ThreeObjectsSpawnPoints);
    c.Field("FourObjectsSpawnPoints", &PlayerProgress::FourObjectsSpawnPoints);
    c.Field("FiveObjectsSpawnPoints", &PlayerProgress::FiveObjectsSpawnPoints);
    c.Field("SixObjectsSpawnPoints", &PlayerProgress::SixObjectsSpawnPoints);
    c.Field("SevenObjectsSpawnPoints", &PlayerProgress::SevenObjectsSpawnPoints);
    c.Operation("DamageProgress", &PlayerProgress::DamageProgress);
    c.Operation("AttackSpeedProgress", &PlayerProgress::AttackSpeedProgress);
    c.Operation("MoveSpeedProgress", &PlayerProgress::MoveSpeedProgress);
    c.Operation("AddBulletProgress", &PlayerProgress::AddBulletProgress);
    c.Operation("MeteorProgress", &PlayerProgress::MeteorProgress);
    c.Operation("AddDino", &PlayerProgress::AddDino);
    c.Operation("HealthProgress", &PlayerProgress::HealthProgress);
    c.RoutineNamed("EnableProgress", &PlayerProgress::EnableProgress);
    c.Check(&PlayerProgress::CheckContent);
}

// Levelling ---------------------------------------------------------------------------------------------------------

void PlayerProgress::OnCreate() {
    _level = 1;
    // Static, like _tempDamage below, so it would keep the value of an earlier run if it were not
    // set again here.
    EnemySpawner::_waveNumber = 1;
    ShowLevel();
    PlayerBullet::_tempDamage = 0.0f;
}

void PlayerProgress::OnFrame() {
    // Zero means that no meteor is scheduled. A running countdown does not rest at zero, because
    // AdvanceMeteorCountdown reloads it as soon as it gets there.
    if (_meteorWaitTime != 0.0f)
        AdvanceMeteorCountdown();
    // FinishUpgrade only raises this flag; the layout itself happens here, once, when the new icon
    // is already active.
    if (_sortIcons) {
        ReLayOutIcons();
        _sortIcons = false;
    }
}

void PlayerProgress::ShowLevel() const {
    const std::string text = "Lvl " + std::to_string(_level);
    for (const platform::Ref<platform::UiText> &label : levelText)
        label->text = text;
}

// The sliders themselves hold the totals; there is no separate experience counter. One call gives
// at most one level, and what goes beyond the threshold is not carried over: at 90 of 100, a gain
// of 30 levels up and the bar restarts at its minimum, without the extra 20.
void PlayerProgress::AddExperience(int Experience) {
    const float gained = static_cast<float>(Experience);
    platform::UiSlider &bar = *experienceSlider;
    bar.SetValue(bar.Value() + gained);
    if (bar.Value() >= bar.MaxValue())
        LevelUp(bar);

    // Both sliders receive the same gain, but this one does not restart at a level-up. _spawnBoss
    // latches when it fills, so the boss is announced once and the slider is left alone from then
    // on.
    if (!_spawnBoss) {
        platform::UiSlider &boss = *bossSlider;
        boss.SetValue(boss.Value() + gained);
        if (boss.Value() >= boss.MaxValue()) {
            EnemySpawner::_isBossSpawned = true;
            _spawnBoss = true;
        }
    }
}

void PlayerProgress::LevelUp(platform::UiSlider &bar) {
    _level = _level + 1;
    // The spawner's wave number is kept equal to the level, so a change to how levels count also
    // changes the waves.
    EnemySpawner::_waveNumber = _level;
    ShowLevel();
    bar.SetValue(bar.MinValue());
    // Thresholds grow by a fixed step: a bar that first ends at 100 next ends at 150, then at 200.
    bar.SetMaxValue(bar.MaxValue() + kLevelThresholdStep);
    // The routine begins with a wait, so the rest of the level-up, with its effect and sound,
    // happens first while the game still runs.
    StartRoutine(EnableProgress());
    GrowModel();
    levelUpVFX->SetOwnActive(true);
    const platform::Transform &player = GetTransform();
    Context().GetScene().Spawn(*levelUpSFX.root, player.Position(), player.Rotation());
}

// Growth stops at the last full step that fits and is not trimmed to the bound: from 1.0 with a
// step of 0.1 and a maxScale of 1.25 the model reaches 1.1 and 1.2, and 1.3 is refused.
void PlayerProgress::GrowModel() const {
    platform::Transform &model = Object().Child(0)->GetTransform();
    const platform::Vec3 scale = model.LocalScale();
    // Only x is held to the bound; the model grows on every axis while x stays within it.
    if (scale.x + scaleProgress <= maxScale)
        model.SetLocalScale(platform::Vec3(scale.x + scaleProgress, scale.y + scaleProgress, scale.z + scaleProgress));
}

// The counters are read after the wait, not when the level is gained, so a choice made meanwhile
// from an earlier level-up's panel is taken into account.
platform::Routine PlayerProgress::EnableProgress() {
    co_await platform::Wait{kPanelDelaySeconds};
    // With every upgrade at its cap there is no button to press: opening the panel would stop the game for good.
    if (!AnyUpgradeLeft())
        co_return;
    // The texts are filled in just before the panel shows, because the values they quote can
    // change between level-ups.
    ShowEffects();
    progressPanel->SetOwnActive(true);
    // Stops game time until FinishUpgrade sets the scale back to 1, so each way of closing the
    // panel has to restore it.
    Context().SetTimeScale(0.0f);
}

// A counter stands at 1 before the first choice of its upgrade and rises by one with each choice.
// It may therefore equal kMaxChoices and still allow one more; above that the upgrade is used up.
// FinishUpgrade applies the same bound when it removes a button.
bool PlayerProgress::AnyUpgradeLeft() const {
    for (int counter : {_damageLvl, _attackSpeedLvl, _moveSpeedLvl, _bulletLvl, _meteorLvl, _dinoLvl, _healthLvl})
        if (counter <= kMaxChoices)
            return true;
    return false;
}

// Upgrade cards -----------------------------------------------------------------------------------------------------

void PlayerProgress::ShowEffects() const {
    // A card whose upgrade reached its cap is gone, and its line with it.
    for (std::size_t i = 0; i < effectTexts.size(); ++i)
        if (platform::UiText *line = effectTexts[i].Get())
            line->text = EffectOf(static_cast<int>(i));
}

// Predicts what the next choice would do without changing anything. Each case repeats the
// arithmetic of its upgrade method, so the two must be changed together or the card will promise
// something else than the player gets.
std::string PlayerProgress::EffectOf(int upgradeIndex) const {
    const platform::Scene &scene = Context().GetScene();
    switch (upgradeIndex) {
    case kDamage: {
        // The starting damage and the bonus gained in this run are stored apart; the card shows
        // their sum.
        const float damage = StartProgress::_newDamage + PlayerBullet::_tempDamage;
        return UpgradeEffect::Added(damage, damage + damageProgress, "damage");
    }
    case kAttackSpeed:
        // The values are seconds between volleys, so the improved one is the smaller.
        return UpgradeEffect::RateUp(PlayerShooting::timeToShoot, PlayerShooting::timeToShoot - attackSpeedProgress,
                                     "fire rate");
    case kMoveSpeed: {
        const PlayerMovement *movement = scene.FindSingle<PlayerMovement>();
        // Without a PlayerMovement the text is built from 0; the bullet and health cases have
        // fallbacks of the same kind.
        const float speed = movement ? movement->moveSpeed : 0.0f;
        return UpgradeEffect::Percent(speed, speed + moveSpeedProgress, "speed");
    }
    case kBullet: {
        const PlayerShooting *shooting = scene.FindSingle<PlayerShooting>();
        const int bullets = shooting ? shooting->_numberOfBullets : 1;
        return UpgradeEffect::Added(static_cast<float>(bullets), static_cast<float>(bullets + 1), "bullet");
    }
    case kMeteor: {
        // As MeteorProgress does it: the first choice starts the default interval, later ones shorten it.
        float next = _meteorTimeToWait;
        // With a default of 10 and a reduction of 2, an interval of 0 previews 10, and an interval
        // of 10 previews 8.
        if (next != 0.0f)
            next = next - meteorReduceValue;
        if (next == 0.0f)
            next = meteorDefaultCooldown;
        return UpgradeEffect::Every(next, "meteor");
    }
    case kDino:
        // The first choice brings the companion and later ones strengthen it, so the wording
        // follows the same test as AddDino.
        if (_dinoLvl == 1)
            return "dino joins you";
        return UpgradeEffect::Added(0.0f, helperDamageProgress, "dino bite");
    // Takes kHealth, and with it any index that has no case above; a new upgrade needs its own
    // case or it would be described as health.
    default: {
        const PlayerHealth *playerHealth = scene.FindSingle<PlayerHealth>();
        const float most = playerHealth ? playerHealth->maxHealth : 0.0f;
        return UpgradeEffect::Added(most, most + healthProgress, "max health");
    }
    }
}

// Upgrade icons -----------------------------------------------------------------------------------------------------

void PlayerProgress::ReLayOutIcons() {
    // Rebuilt from scratch in the order of tempProgressIcons, so icons stand in upgrade order and
    // not in the order they were chosen.
    _activateProgressIcons.clear();
    // The own flag counts: an icon under a panel hidden for the choice is still shown.
    for (const platform::ObjectRef &icon : tempProgressIcons)
        if (icon->OwnActive())
            _activateProgressIcons.push_back(icon);
    SortIcons();
}

void PlayerProgress::SortIcons() {
    // Null when no icon is shown or there are more than seven; the icons then stay where they are.
    const std::vector<platform::Ref<platform::UiRect>> *arrangement = ArrangementFor(_activateProgressIcons.size());
    if (!arrangement)
        return;
    // Each number of icons has its own set of places. With damage, bullet and dino shown, they
    // take entries 0, 1 and 2 of ThreeObjectsSpawnPoints. CheckContent makes sure that a set has
    // at least as many entries as it serves icons.
    for (std::size_t k = 0; k < _activateProgressIcons.size(); ++k)
        TakePlacement(*_activateProgressIcons[k], *(*arrangement)[k]);
}

// The pointer refers to a member of this object: the caller does not own it and must not keep it
// beyond the object's life.
const std::vector<platform::Ref<platform::UiRect>> *PlayerProgress::ArrangementFor(std::size_t count) const {
    switch (count) {
    case 1:
        return &OneObjectSpawnPoints;
    case 2:
        return &TwoObjectsSpawnPoints;
    case 3:
        return &ThreeObjectsSpawnPoints;
    case 4:
        return &FourObjectsSpawnPoints;
    case 5:
        return &FiveObjectsSpawnPoints;
    case 6:
        return &SixObjectsSpawnPoints;
    case 7:
        return &SevenObjectsSpawnPoints;
    default:
        return nullptr;
    }
}

// Upgrades ----------------------------------------------------------------------------------------------------------

void PlayerProgress::DamageProgress() {
    // Only the run's bonus changes here; the starting damage in StartProgress stays untouched.
    PlayerBullet::_tempDamage = PlayerBullet::_tempDamage + damageProgress;
    FinishUpgrade(kDamage, _damageLvl);
}

void PlayerProgress::AttackSpeedProgress() {
    PlayerShooting::timeToShoot = PlayerShooting::timeToShoot - attackSpeedProgress;
    FinishUpgrade(kAttackSpeed, _attackSpeedLvl);
}

void PlayerProgress::MoveSpeedProgress() {
    PlayerMovement &movement = *Context().GetScene().FindSingle<PlayerMovement>();
    movement.moveSpeed = movement.moveSpeed + moveSpeedProgress;
    FinishUpgrade(kMoveSpeed, _moveSpeedLvl);
}

void PlayerProgress::AddBulletProgress() {
    PlayerShooting &shooting = *Context().GetScene().FindSingle<PlayerShooting>();
    shooting._numberOfBullets = shooting._numberOfBullets + 1;
    FinishUpgrade(kBullet, _bulletLvl);
}

// The first choice finds an interval of 0 and starts the default; later ones shorten it. With a
// default of 10 and a reduction of 2 the choices give 10, 8 and 6. The image interval is set
// alongside because it divides the fill in AdvanceMeteorCountdown.
void PlayerProgress::MeteorProgress() {
    float interval = _meteorTimeToWait;
    if (interval != 0.0f) {
        interval = interval - meteorReduceValue;
        _meteorTimeToWait = interval;
        _meteorImageTimeToWait = interval;
    }
    if (interval == 0.0f) {
        _meteorTimeToWait = meteorDefaultCooldown;
        _meteorImageTimeToWait = meteorDefaultCooldown;
    }
    // Must follow the interval update: SpawnMeteor loads the countdown from _meteorTimeToWait, and
    // on the first choice an earlier call would load 0 and leave the countdown off. It also makes
    // each choice drop a meteor at once.
    SpawnMeteor();
    FinishUpgrade(kMeteor, _meteorLvl);
}

void PlayerProgress::AddDino() {
    // The counter still has its value from before this choice, since FinishUpgrade raises it at
    // the end.
    if (_dinoLvl == 1) {
        const platform::Vec3 at = helperSpawnPoint->GetTransform().Position();
        Context().GetScene().Spawn(*helperTemplate.root, at, platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    } else {
        Helper &helper = *Context().GetScene().FindSingle<Helper>();
        helper.IncreaseDamage(helperDamageProgress);
        helper.IncreaseScale(helperScaleProgress);
    }
    FinishUpgrade(kDino, _dinoLvl);
}

void PlayerProgress::HealthProgress() {
    platform::Scene &scene = Context().GetScene();
    PlayerHealth &playerHealth = *scene.FindSingle<PlayerHealth>();
    playerHealth.maxHealth = playerHealth.maxHealth + healthProgress;
    // Raising the maximum also heals fully, so this must come after the new maximum is stored.
    PlayerHealth::health = playerHealth.maxHealth;
    platform::UiSlider &bar = *scene.FindSingle<HealthBar>()->Slider();
    // The bar is moved to its own upper end, so it reads full whatever scale it uses.
    bar.SetValue(bar.MaxValue());
    FinishUpgrade(kHealth, _healthLvl);
}

// The shared end of each upgrade. The index picks the icon and the button, so both lists must be
// in UpgradeIndex order, and the counter is taken by reference because it is raised here for the
// caller.
void PlayerProgress::FinishUpgrade(int index, int &counter) {
    const auto slot = static_cast<std::size_t>(index);
    // Tested before the counter is raised, so it is true for the first choice only; that is when
    // the icon appears and the row needs a new layout.
    if (counter == 1) {
        tempProgressIcons[slot]->SetOwnActive(true);
        _sortIcons = true;
    }
    counter = counter + 1;
    platform::SceneObject &button = *progressButtons[slot];
    // Shows the raised counter, so the first choice changes the label to "LVL 2". CheckContent
    // guarantees child 1 and its UiText.
    button.Child(1)->Get<platform::UiText>()->text = "LVL " + std::to_string(counter);
    Context().SetTimeScale(1.0f);
    for (const platform::ObjectRef &shown : disabledObjects)
        shown->SetOwnActive(true);
    progressPanel->SetOwnActive(false);
    // This comes last because the button is still used above for its label. With a kMaxChoices of
    // 4, the fourth choice raises the counter from 4 to 5 and removes the button.
    if (counter > kMaxChoices)
        Context().GetScene().Remove(button);
}

// Meteor ------------------------------------------------------------------------------------------------------------

void PlayerProgress::AdvanceMeteorCountdown() {
    // The fill shows where the previous frame left the countdown.
    meteorImage->SetFillAmount(_meteorImageWaitTime / _meteorImageTimeToWait);
    const float frameTime = Context().GetTime().frameTime;
    // One timer counts down to the next meteor while the other counts up for the image, and
    // together they make up the interval. With an interval of 8, two seconds in they hold 6 and 2,
    // and the fill is 2 / 8 = 0.25.
    _meteorWaitTime = _meteorWaitTime - frameTime;
    _meteorImageWaitTime = _meteorImageWaitTime + frameTime;
    if (_meteorWaitTime <= 0.0f) {
        SpawnMeteor();
        // Cleared at once, because the fill set at the top of this call was still the nearly full
        // one.
        meteorImage->SetFillAmount(0.0f);
        _meteorImageWaitTime = 0.0f;
        _meteorWaitTime = _meteorTimeToWait;
    }
}

void PlayerProgress::SpawnMeteor() {
    platform::Scene &scene = Context().GetScene();
    const PlayerRotation *aim = scene.FindSingle<PlayerRotation>();
    const platform::SceneObject *target = aim ? aim->targetObject.Get() : nullptr;
    // Without a target the meteor comes down on the player's own position, so a drop is not
    // skipped for lack of an enemy.
    const platform::Vec3 base = target ? target->GetTransform().Position() : GetTransform().Position();
    _meteorSpawnPoint = platform::Vec3(base.x, base.y + kMeteorDropHeight, base.z);
    scene.Spawn(*meteorTemplate.root, _meteorSpawnPoint, platform::Quat(1.0f, 0.0f, 0.0f, 0.0f));
    _meteorImageWaitTime = 0.0f;
    // Restarting both timers here means that a meteor dropped by an upgrade choice also begins a
    // fresh interval, instead of being followed by one already due.
    _meteorWaitTime = _meteorTimeToWait;
}

// Level data --------------------------------------------------------------------------------------------------------

platform::Result<void> PlayerProgress::CheckContent() const {
    using platform::Error;
    // Each check that looks inside a reference comes after the one that proves it is set, so keep
    // that order when adding more. The first problem found is the one reported.
    const auto count = static_cast<std::size_t>(kUpgradeCount);
    if (!experienceSlider)
        return Error{"experienceSlider: not set"};
    if (!bossSlider)
        return Error{"bossSlider: not set"};
    if (auto labels = CheckAllSet(levelText, "levelText"); !labels)
        return labels;
    if (!progressPanel)
        return Error{"progressPanel: not set"};
    if (progressPanel->OwnActive())
        return Error{"progressPanel: the upgrade panel must be inactive at load, so that it first shows at the first "
                     "level-up"};
    if (!helperTemplate)
        return Error{"helperTemplate: not set"};
    if (!helperTemplate.root->Get<Helper>())
        return Error{"helperTemplate: the template has no Helper"};
    if (!helperSpawnPoint)
        return Error{"helperSpawnPoint: not set"};
    if (!meteorTemplate)
        return Error{"meteorTemplate: not set"};
    if (progressButtons.size() != count)
        return Error{"progressButtons: expected " + std::to_string(count) + " upgrade buttons, got " +
                     std::to_string(progressButtons.size())};
    if (auto buttons = CheckAllSet(progressButtons, "progressButtons"); !buttons)
        return buttons;
    // FinishUpgrade writes to child 1 without testing it. The count is checked before the child is
    // fetched.
    for (const platform::ObjectRef &button : progressButtons) {
        const platform::SceneObject *label = button->ChildCount() > 1 ? button->Child(1) : nullptr;
        if (!label || !label->Get<platform::UiText>())
            return Error{"progressButtons: the button \"" + button->Name() +
                         "\" needs a child 1 with a UiText for its level label"};
    }
    // The effect labels are optional as a whole: ShowEffects loops over the list, so an empty one
    // simply shows nothing. A partial list is refused because entries are matched to upgrades by
    // index.
    if (!effectTexts.empty() && effectTexts.size() != count)
        return Error{"effectTexts: expected none or " + std::to_string(count) + " effect labels, got " +
                     std::to_string(effectTexts.size())};
    if (auto effects = CheckAllSet(effectTexts, "effectTexts"); !effects)
        return effects;
    if (auto shown = CheckAllSet(disabledObjects, "disabledObjects"); !shown)
        return shown;
    // Three reductions can follow the first choice. With a reduction of 2, a default of 7 gives 7,
    // 5, 3 and 1 and passes, while 6 would end at 0 and is refused: MeteorProgress treats 0 as not
    // started and would jump back to the default.
    if (!(meteorDefaultCooldown > 0.0f) || !(meteorDefaultCooldown > 3.0f * meteorReduceValue))
        return Error{"meteorDefaultCooldown: must be above 0 and above three times meteorReduceValue, "
                     "so that the interval stays above 0 after every reduction"};
    if (!meteorImage)
        return Error{"meteorImage: not set"};
    // GrowModel takes child 0 without a test.
    if (Object().ChildCount() == 0)
        return Error{"scaleProgress: the player's model, which grows at each level-up, must be child 0 of the player"};
    if (!levelUpVFX)
        return Error{"levelUpVFX: not set"};
    if (!levelUpSFX)
        return Error{"levelUpSFX: not set"};
    if (!levelUpSFX.root->Get<SoundDestroy>())
        return Error{"levelUpSFX: the sound template has no SoundDestroy, so its copies would pile up"};
    if (tempProgressIcons.size() != count)
        return Error{"tempProgressIcons: expected " + std::to_string(count) + " upgrade icons, got " +
                     std::to_string(tempProgressIcons.size())};
    if (auto icons = CheckAllSet(tempProgressIcons, "tempProgressIcons"); !icons)
        return icons;
    for (const platform::ObjectRef &icon : tempProgressIcons) {
        // ReLayOutIcons counts active icons, so one that was active from the start would take a
        // place for an upgrade not yet chosen.
        if (icon->OwnActive())
            return Error{"tempProgressIcons: the icon \"" + icon->Name() +
                         "\" must be inactive at load; it shows from the first choice of its upgrade"};
        if (!icon->Get<platform::UiRect>())
            return Error{"tempProgressIcons: the icon \"" + icon->Name() + "\" has no UiRect to lay out"};
    }
    static constexpr const char *kArrangementNames[] = {
        "OneObjectSpawnPoints",   "TwoObjectsSpawnPoints", "ThreeObjectsSpawnPoints", "FourObjectsSpawnPoints",
        "FiveObjectsSpawnPoints", "SixObjectsSpawnPoints", "SevenObjectsSpawnPoints"};
    // Counts from 1 because n is the number of icons shown; the name is therefore at n - 1.
    // ArrangementFor and the name table both end at seven, so a larger kUpgradeCount needs both
    // extended first.
    for (std::size_t n = 1; n <= count; ++n) {
        const auto &arrangement = *ArrangementFor(n);
        const char *name = kArrangementNames[n - 1];
        // Spare rects are allowed, since SortIcons uses only the first n.
        if (arrangement.size() < n)
            return Error{std::string(name) + ": needs at least " + std::to_string(n) + " rects, got " +
                         std::to_string(arrangement.size())};
        if (auto rects = CheckAllSet(arrangement, name); !rects)
            return rects;
    }
    return platform::Success();
}
