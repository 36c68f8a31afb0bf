#pragma once
// Audio for headless runs and tests: plays nothing, records what would have been heard.

#include "platform/audio/Audio.h"
#include "platform/audio/UnknownClipLog.h"

#include <functional>
#include <map>
#include <vector>

namespace platform {

struct PlayRecord {
    // Views the stored clip name: valid as long as the SilentAudio lives (clips are replaced, never removed).
    std::string_view clip;
    float volume;
};

class SilentAudio final : public Audio {
public:
    // Plays beyond this many are not recorded, so a long headless run does not grow without bound.
    static constexpr size_t kMaxRecordedPlays = 4096;

    SilentAudio();

    void AddClip(std::string name, const SoundDesc &desc) override;
    bool HasClip(std::string_view name) const override;
    void Play(std::string_view clip, float volume) override;
    void AddMusic(std::string name, const MusicDesc &desc) override;
    bool HasMusic(std::string_view name) const override;
    void PlayMusic(std::string_view loop, std::string_view intenseLoop, float volume) override;
    void SetMusicIntense(bool intense) override;
    void StopMusic() override;
    void SetMuted(bool muted) override;
    bool Muted() const override { return _muted; }
    void SetEffectsOn(bool on) override;
    void SetMusicOn(bool on) override;
    bool EffectsOn() const override { return _effectsOn; }
    bool MusicOn() const override { return _musicOn; }

    // One-shot plays that would have been heard, in order: unknown clips and plays while muted or with effects
    // off are left out.
    const std::vector<PlayRecord> &Plays() const { return _plays; }
    void ClearPlays() { _plays.clear(); }
    // The loop playing as music (empty when none), its intense loop, whether that is heard, and the volume.
    std::string_view Music() const { return _music; }
    std::string_view IntenseMusic() const { return _intenseMusic; }
    bool MusicIntense() const { return _musicIntense; }
    float MusicVolume() const { return _musicVolume; }

private:
    std::map<std::string, SoundDesc, std::less<>> _clips;
    std::map<std::string, MusicDesc, std::less<>> _loops;
    std::vector<PlayRecord> _plays;
    UnknownClipLog _unknownClips;
    std::string_view _music;
    std::string_view _intenseMusic;
    bool _musicIntense = false;
    float _musicVolume = 0.0f;
    bool _muted = false;
    bool _effectsOn = true;
    bool _musicOn = true;
};

} // namespace platform
