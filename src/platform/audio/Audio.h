#pragma once
// The one audio interface game code reaches, through the engine. Clips are synthesised from content's sound
// descriptions at start; playing names a clip. Nothing here blocks, and Play allocates nothing once every clip
// has been added, so it is safe to call from any frame step.

#include "platform/audio/MusicDesc.h"
#include "platform/audio/SoundDesc.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform {

class Audio {
public:
    virtual ~Audio() = default;

    // Adds or replaces a clip. A description that fails Validate is logged as an error naming the clip and
    // the field, and the clip is not added.
    virtual void AddClip(std::string name, const SoundDesc &desc) = 0;
    virtual bool HasClip(std::string_view name) const = 0;
    // One-shot sound at volume 0..1 (clamped). An unknown clip is logged once per name and ignored; when every
    // channel is busy the sound is dropped rather than waited for.
    virtual void Play(std::string_view clip, float volume) = 0;
    // Adds or replaces a music loop; one that fails Validate is logged, naming the loop and the field, and not added.
    // A loop may be synthesised only when it is first played, so that start-up stays quick.
    virtual void AddMusic(std::string name, const MusicDesc &desc) = 0;
    virtual bool HasMusic(std::string_view name) const = 0;
    // Loops `loop` as music at volume 0..1, replacing any music playing (which fades out first). `intenseLoop`
    // (none when empty) plays in step with it, heard in its place while SetMusicIntense holds. Asking for the music
    // already playing only sets its volume. An unknown loop is logged once per name and ignored.
    virtual void PlayMusic(std::string_view loop, std::string_view intenseLoop, float volume) = 0;
    virtual void SetMusicIntense(bool intense) = 0;
    virtual void StopMusic() = 0;
    // Muted: nothing new is heard, and music keeps its place so unmuting resumes it.
    virtual void SetMuted(bool muted) = 0;
    virtual bool Muted() const = 0;
    // The player's settings, heard only while not muted: effects off drops one-shot sounds; music off silences the
    // music, which keeps its place so turning it on resumes it.
    virtual void SetEffectsOn(bool on) = 0;
    virtual void SetMusicOn(bool on) = 0;
    virtual bool EffectsOn() const = 0;
    virtual bool MusicOn() const = 0;
};

// Opens the sound device; on a machine without one, logs one warning and returns a SilentAudio so the game
// carries on. Either way the result starts muted if asked.
std::unique_ptr<Audio> OpenAudioOrSilent(bool mute);

} // namespace platform
