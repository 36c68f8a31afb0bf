#include "progression/Experience.h"

#include "platform/audio/SoundSource.h"
#include "platform/core/Engine.h"
#include "platform/core/Math.h"
#include "platform/physics/Collider.h"
#include "player/PlayerMovement.h"
#include "progression/PlayerProgress.h"

GAME_REGISTER(Experience) {
    c.OnePerObject();
    c.Field("experience", &Experience::experience, platform::kAmountRange);
    c.Field("moveSpeed", &Experience::moveSpeed, platform::kSpeedRange);
}

void Experience::OnFirstFrame() {
    _playerMovement = Context().GetScene().FindSingle<PlayerMovement>();
}

void Experience::OnFrame() {
    // Once the run is over the player has no PlayerMovement and the pickup stays where it is.
    const PlayerMovement *player = _playerMovement.Get();
    if (!player)
        return;
    platform::Transform &transform = GetTransform();
    const float step = moveSpeed * Context().GetTime().frameTime;
    transform.SetPosition(platform::MoveTowards(transform.Position(), player->GetTransform().Position(), step));
}

void Experience::OnTriggerContact(platform::Collider &other) {
    // Collected already in this step (it touched two of the player's colliders): one pickup counts once.
    if (Object().RemovalPending())
        return;
    PlayerProgress *progress = other.Object().Get<PlayerProgress>();
    if (!progress)
        return;
    progress->AddExperience(experience);
    if (const platform::SoundSource *sound = Sibling<platform::SoundSource>())
        sound->Play();
    Context().GetScene().Remove(Object());
}
