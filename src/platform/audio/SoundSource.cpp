/*
 * Sends an object's clip to the engine's audio, on its first activation or on a direct Play call,
 * and checks the clip name and volume as content.
 */
#include "platform/audio/SoundSource.h"

#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"

#include <cmath>

namespace platform {

GAME_REGISTER(SoundSource) {
    c.Field("clip", &SoundSource::clip);
    c.Field("volume", &SoundSource::volume, FieldRange{0.0, 10.0});
    c.Field("playOnSpawn", &SoundSource::playOnSpawn);
    c.Check(&SoundSource::CheckContent);
}

void SoundSource::Play() const {
    if (!HasContext() || clip.empty())
        return;
    // A NaN or infinite volume is sent as 0.
    if (Audio *audio = Context().GetAudio())
        audio->Play(clip, std::isfinite(volume) ? volume : 0.0f);
}

void SoundSource::OnActivated() {
    if (_started)
        return;
    // Set even when playOnSpawn is off, so turning that on later doesn't make a re-activation
    // play.
    _started = true;
    if (playOnSpawn)
        Play();
}

Result<void> SoundSource::CheckContent() const {
    if (clip.empty())
        return Error{"clip: must name a sound"};
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(volume >= 0.0f && volume <= 1.0f))
        return Error{"volume: must be between 0 and 1"};
    return Success();
}

} // namespace platform
