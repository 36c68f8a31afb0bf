#pragma once
// A sound on a scene object: plays its clip once when the object first starts acting (loaded or spawned) if
// playOnSpawn is set, and again whenever Play() is called. Sounds go to the engine's audio; with none, nothing.

#include "platform/core/Component.h"

#include <string>

namespace platform {

class SoundSource : public Component {
    GAME_CLASS(SoundSource, Component)
public:
    std::string clip;
    float volume = 1.0f;
    bool playOnSpawn = true;

    void Play() const;

    Result<void> CheckContent() const;

protected:
    void OnActivated() override;

private:
    // Re-activating the object later (a panel shown again) must not replay the spawn sound.
    bool _started = false;
};

} // namespace platform
