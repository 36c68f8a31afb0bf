/*
 * Watches the burst on the same object every frame and switches that object off once no particles
 * are left. CheckContent turns down bursts that would defeat this: one that repeats, or one that
 * removes the object instead of leaving it to be switched on again.
 */
#include "world/DeactivateWhenPlayed.h"

#include "platform/core/SceneObject.h"
#include "platform/graphics/ParticleBurst.h"

GAME_REGISTER(DeactivateWhenPlayed) {
    c.OnePerObject();
    c.Check(&DeactivateWhenPlayed::CheckContent);
}

void DeactivateWhenPlayed::OnFrame() {
    const platform::ParticleBurst *burst = Sibling<platform::ParticleBurst>();
    // An empty particle list is the whole test for having played out; without a burst the object
    // stays on.
    if (burst && burst->Particles().empty())
        Object().SetOwnActive(false);
}

platform::Result<void> DeactivateWhenPlayed::CheckContent() const {
    const platform::ParticleBurst *burst = Sibling<platform::ParticleBurst>();
    if (!burst)
        return platform::Error{"the object needs a ParticleBurst: it is switched off once that burst has played"};
    if (burst->repeatEvery > 0.0f)
        return platform::Error{"the ParticleBurst repeats, so it never plays out and the object would stay on"};
    if (burst->removeObjectWhenDone)
        return platform::Error{"the ParticleBurst removes its object when done; it must keep it, to play again"};
    return platform::Success();
}
