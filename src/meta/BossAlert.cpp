/*
 * Announces the boss with a timed banner and keeps a health bar over it while it lives. OnFrame
 * looks the boss up afresh, runs the banner's timer and fills the bar; OnLateFrame then places the
 * bar. No boss pointer is kept between calls, so a removed boss is not reached through an old one.
 */
#include "meta/BossAlert.h"

#include "enemies/Boss.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/core/SceneObject.h"
#include "platform/ui/UiSlider.h"

namespace {

// The boss while it lives: found in the scene, not yet dead or on its way out.
const Boss *LivingBoss(const platform::Scene &scene) {
    const Boss *boss = scene.FindSingle<Boss>();
    if (!boss || boss->RemovalPending() || boss->Object().RemovalPending() || boss->CurrentHealth() <= 0.0f)
        return nullptr;
    return boss;
}

} // namespace

GAME_REGISTER(BossAlert) {
    c.Field("banner", &BossAlert::banner);
    c.Field("bannerSeconds", &BossAlert::bannerSeconds);
    c.Field("bossBar", &BossAlert::bossBar);
    c.Field("barOffset", &BossAlert::barOffset);
    c.Field("_camera", &BossAlert::_camera);
    c.Check(&BossAlert::CheckContent);
}

platform::UiSlider *BossAlert::Slider() const {
    return bossBar->Get<platform::UiSlider>();
}

void BossAlert::ShowBar(bool shown) const {
    // OnFrame calls this every frame, so the active state is set only when it changes.
    if (bossBar->OwnActive() != shown)
        bossBar->SetOwnActive(shown);
}

void BossAlert::OnFirstFrame() {
    banner->SetOwnActive(false);
    ShowBar(false);
}

void BossAlert::OnFrame() {
    // Counted down before the boss is looked for, so a banner raised this frame loses none of its
    // time. With bannerSeconds 3 and frames of 0.5, it goes on the sixth frame after.
    if (_bannerLeft > 0.0f) {
        _bannerLeft -= Context().GetTime().frameTime;
        if (_bannerLeft <= 0.0f)
            banner->SetOwnActive(false);
    }
    const Boss *boss = LivingBoss(Context().GetScene());
    // _bossSeen is not cleared here, so a later boss gets the bar but no second banner.
    if (boss && !_bossSeen) {
        _bossSeen = true;
        _bannerLeft = bannerSeconds;
        banner->SetOwnActive(true);
    }
    ShowBar(boss != nullptr);
    if (!boss)
        return;
    platform::UiSlider *slider = Slider();
    // A maximum of 1 stands in for a missing one, so the slider's range is never empty.
    slider->SetMaxValue(boss->maxHealth > 0.0f ? boss->maxHealth : 1.0f);
    slider->SetValue(boss->CurrentHealth());
}

void BossAlert::OnLateFrame() {
    // Looked up again because the boss may have died since OnFrame.
    const Boss *boss = LivingBoss(Context().GetScene());
    if (!boss || !bossBar->OwnActive())
        return;
    // Over the boss's head, a parallel billboard as the player's bar is.
    platform::Transform &bar = bossBar->GetTransform();
    const platform::Vec3 position = boss->GetTransform().Position() + barOffset;
    // Subtracting position again below leaves just the camera's forward direction, so the bar's
    // facing doesn't depend on where the boss stands.
    const platform::Vec3 lookAt = position + _camera->GetTransform().Forward();
    bar.SetPositionAndRotation(position, platform::LookRotation(lookAt - position, platform::Vec3(0.0f, 1.0f, 0.0f)));
}

platform::Result<void> BossAlert::CheckContent() const {
    if (!banner)
        return platform::Error{"banner: not set; it is what tells the player the boss has come"};
    if (!bossBar)
        return platform::Error{"bossBar: not set; it shows the boss's health"};
    // Slider's result is used without a null test, which this check makes possible.
    if (!bossBar->Get<platform::UiSlider>())
        return platform::Error{"bossBar: its object has no UiSlider to show the boss's health"};
    if (!_camera)
        return platform::Error{"_camera: not set"};
    if (!(bannerSeconds > 0.0f))
        return platform::Error{"bannerSeconds: must be above 0"};
    return platform::Success();
}
