#pragma once
// The upgrade shop, open and pausing the game when a playable level starts. Loads the bought damage, attack speed and
// health from the store (creating them on the first launch), sells further levels of them for stored money, and its
// play button starts the run.

#include "platform/core/Behaviour.h"

#include <string>
#include <vector>

namespace platform {
class UiImage;
class UiText;
} // namespace platform

class StartProgress : public platform::Behaviour {
    GAME_CLASS(StartProgress, platform::Behaviour)
public:
    // Sprite names for a price tag whose price the money total covers, or does not.
    std::string enoughMoneySprite;
    std::string notEnoughMoneySprite;
    // Purchase buttons: 0 damage, 1 attack speed, 2 health; child 1 of each carries the level label.
    std::vector<platform::ObjectRef> progressButtons;
    // Price tags, same indexes; child 0 carries the sprite image, and its child 1 the price label.
    std::vector<platform::ObjectRef> moneyContainers;
    // The line on each purchase button saying what the next purchase does, same indexes; empty for none.
    std::vector<platform::Ref<platform::UiText>> effectTexts;
    float damageProgress = 0.0f;
    // Seconds taken off the cooldown between volleys per purchase.
    float attackSpeedProgress = 0.0f;
    float healthProgress = 0.0f;
    platform::ObjectRef progressPanel;
    int increasePriceValue = 0;
    float defaultDamage = 0.0f;
    // Seconds between volleys at level 1.
    float defaultAttackSpeed = 0.0f;
    float defaultHealth = 0.0f;
    int defaultPrice = 0;

    // The bought values, where the player's bullets and health take them at their set-up.
    static inline float _newDamage = 0.0f;
    static inline float _newHealth = 0.0f;
    // The bought cooldown between volleys in seconds (the shooting reads the store instead).
    float _newAttackSpeed = 0.0f;

    // Levels above this still cost money and raise level and price, but no longer change the value.
    static constexpr int kMaxValueLevel = 5;
    // Every upgrade starts here; a stored level below it is damage.
    static constexpr int kFirstLevel = 1;

    // Bound to the shop's buttons.
    void DamageProgress();
    void AttackSpeedProgress();
    void HealthProgress();
    void PlayButton();

    void OnCreate() override;
    void OnFrame() override;
    platform::Result<void> CheckContent() const;

private:
    struct Upgrade;
    enum class Kind { Damage, AttackSpeed, Health };
    static constexpr int kUpgradeCount = 3;

    Upgrade Describe(Kind kind);
    void Load(const Upgrade &upgrade, float defaultValue);
    // The stored int, or the fallback (stored in its place, with a warning) when it is below the lowest it can be.
    int StoredAtLeast(const char *key, int lowest, int fallback) const;
    void Purchase(const Upgrade &upgrade);
    void ShowLevelAndPrice(const Upgrade &upgrade) const;
    std::string EffectOf(const Upgrade &upgrade) const;
    platform::UiText *LevelLabel(int index) const;
    platform::UiImage *PriceImage(int index) const;
    platform::UiText *PriceLabel(int index) const;

    int _damageLvl = 1;
    int _attackSpeedLvl = 1;
    int _healthLvl = 1;
    int _damagePrice = 0;
    int _attackSpeedPrice = 0;
    int _healthPrice = 0;
};
