#include "player/PlayerHealth.h"

#include "meta/GameOverMenu.h"
#include "meta/StartProgress.h"
#include "platform/audio/SoundSource.h"
#include "platform/core/Engine.h"
#include "platform/services/VibrationPulse.h"
#include "platform/ui/UiSlider.h"
#include "player/HealthBar.h"

namespace {

// The bar's share of a full bar. A bought health of zero or less leaves no full bar to measure against: the bar
// then shows empty rather than a division by zero.
float BarFraction(float health, float maxHealth) {
    return maxHealth > 0.0f ? health / maxHealth : 0.0f;
}

HealthBar *FindHealthBar(const platform::Scene &scene) {
    return scene.FindSingle<HealthBar>();
}

} // namespace

GAME_REGISTER(PlayerHealth) {
    c.OnePerObject();
}

void PlayerHealth::OnFirstFrame() {
    health = StartProgress::_newHealth;
    maxHealth = health;
    ShowHealthOnBar();
}

void PlayerHealth::TakeDamage(float damage) {
    health = health - damage;
    if (damage > 0.0f)
        if (const platform::SoundSource *sound = Sibling<platform::SoundSource>())
            sound->Play();
    if (damage > 0.0f)
        if (const platform::VibrationPulse *pulse = Sibling<platform::VibrationPulse>())
            pulse->Pulse();
    if (!(health > 0.0f) && !_runOnce) {
        Death();
        _runOnce = true;
    }
    ShowHealthOnBar();
}

void PlayerHealth::Death() {
    platform::Scene &scene = Context().GetScene();
    if (GameOverMenu *menu = scene.FindSingle<GameOverMenu>())
        menu->StartRoutine("EnableLoseMenu");
    if (HealthBar *bar = FindHealthBar(scene))
        scene.Remove(bar->Object());
}

void PlayerHealth::ShowHealthOnBar() const {
    const HealthBar *bar = FindHealthBar(Context().GetScene());
    if (!bar)
        return;
    if (platform::UiSlider *slider = bar->Slider())
        slider->SetValue(BarFraction(health, maxHealth));
}
