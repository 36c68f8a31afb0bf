/*
 * Chooses the audio backend: the mixer when it opens, otherwise a silent one, so a failed open
 * costs a warning rather than the game.
 */
#include "platform/audio/Audio.h"

#include "platform/audio/MixerAudio.h"
#include "platform/audio/SilentAudio.h"
#include "platform/core/Log.h"

namespace platform {

std::unique_ptr<Audio> OpenAudioOrSilent(bool mute) {
    std::unique_ptr<Audio> audio;
    if (auto mixer = MixerAudio::Open())
        audio = std::move(mixer.Value());
    else {
        Log::Warning("audio", mixer.Fault().message + "; carrying on without sound");
        audio = std::make_unique<SilentAudio>();
    }
    // Applied last so that it reaches whichever backend was chosen.
    audio->SetMuted(mute);
    return audio;
}

} // namespace platform
