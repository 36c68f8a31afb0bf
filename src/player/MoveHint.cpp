/*
 * Shows the hint until the player first steers, then hides it and records that in the store.
 * OnFirstFrame decides from the stored flag whether to show it; OnFrame watches the joystick's
 * vector and meanwhile sways the hand. Once _isShown is false, OnFrame does nothing more.
 */
#include "player/MoveHint.h"

#include "platform/core/Engine.h"
#include "platform/core/SceneObject.h"
#include "platform/store/Store.h"
#include "platform/ui/UiRect.h"
#include "player/JoystickMovement.h"

#include <cmath>

namespace {
constexpr float kTwoPi = 6.2831853f;
}

GAME_REGISTER(MoveHint) {
    c.OnePerObject();
    c.Field("joystickMovement", &MoveHint::joystickMovement);
    c.Field("hint", &MoveHint::hint);
    c.Field("hand", &MoveHint::hand);
    c.Field("swayDistance", &MoveHint::swayDistance, platform::FieldRange{0.0, 2000.0});
    c.Field("swaySeconds", &MoveHint::swaySeconds, platform::kSecondsRange);
    c.Check(&MoveHint::CheckContent);
}

void MoveHint::OnFirstFrame() {
    const platform::Store *store = Context().GetStore();
    // Without a store the hint counts as not yet seen, so it shows on such a run.
    _isShown = !(store && store->GetInt(kShownKey) != 0);
    hint->SetOwnActive(_isShown);
    // The hand is optional: CheckContent doesn't ask for it, and OnFrame skips the sway without
    // it.
    if (hand)
        _handRest = hand->anchoredPosition;
}

void MoveHint::OnFrame() {
    if (!_isShown)
        return;
    const float frameTime = Context().GetTime().frameTime;
    const platform::Vec2 steering = joystickMovement->_joystickVector;
    // Only a drag that moves the player counts: steering while a panel stops the game teaches nothing.
    if (frameTime > 0.0f && (steering.x != 0.0f || steering.y != 0.0f)) {
        _isShown = false;
        hint->SetOwnActive(false);
        if (platform::Store *store = Context().GetStore())
            store->SetInt(kShownKey, 1);
        return;
    }
    if (!hand)
        return;
    // The wrap keeps _swayTime below swaySeconds, which must not be zero here or in the division.
    // With swaySeconds at 2, a time of 0.5 puts the hand swayDistance to the right, and 1.5 as far
    // to the left.
    _swayTime = std::fmod(_swayTime + frameTime, swaySeconds);
    hand->anchoredPosition =
        platform::Vec2(_handRest.x + swayDistance * std::sin(kTwoPi * _swayTime / swaySeconds), _handRest.y);
}

platform::Result<void> MoveHint::CheckContent() const {
    if (!joystickMovement)
        return platform::Error{"joystickMovement: not set; the hint goes once it steers"};
    if (!hint)
        return platform::Error{"hint: not set"};
    if (hint->OwnActive())
        return platform::Error{"hint: must be inactive at load; it shows only on a run that has never been steered"};
    if (!(swaySeconds > 0.0f))
        return platform::Error{"swaySeconds: must be above 0"};
    return platform::Success();
}
