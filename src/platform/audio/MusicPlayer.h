#pragma once
// A level's music: while its object acts, the engine's audio loops `loop` at `volume`, with `intenseLoop` (none when
// empty) ready to take over in step while something asks for intensity (a MusicCue, such as a boss's). Both name
// music loops of sounds.json; an unknown one is a content error. Put one on a level-wide object.

#include "platform/core/Component.h"

#include <string>

namespace platform {

class MusicPlayer : public Component {
    GAME_CLASS(MusicPlayer, Component)
public:
    std::string loop;
    std::string intenseLoop;
    float volume = 1.0f;

    // Counted, so two cues overlapping keep it intense until both have let go.
    void Intensify();
    void Calm();
    bool Intense() const { return _intensity > 0; }

    Result<void> CheckContent() const;

protected:
    void OnActivated() override;
    void OnDeactivated() override;

private:
    int _intensity = 0;
};

} // namespace platform
