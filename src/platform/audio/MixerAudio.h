#pragma once
// Audio through SDL2_mixer. The channels play one-shot sounds, first free one first; the music is SDL_mixer's music
// stream, rendered by our own bus (MusicMixer.h) under the effects and ducked under the loud ones. The mixed output
// goes through the limiter (Limiter.h).
// Clips are synthesised at the device's rate once, in AddClip; Play only starts a channel. A music loop is
// synthesised when it is first played (a level's loops at its start), so start-up pays for none of them.

#include "platform/audio/Audio.h"
#include "platform/audio/Limiter.h"
#include "platform/audio/MusicMixer.h"
#include "platform/audio/UnknownClipLog.h"

#include <cstdint>
#include <map>
#include <vector>

struct Mix_Chunk;

namespace platform {

class MixerAudio final : public Audio {
    // Only Open makes a MixerAudio; the public constructor is for make_unique.
    struct Passkey {};
    // Owns the audio subsystem and the open mixer; closes them in reverse order.
    class Device {
    public:
        Device() = default;
        ~Device();
        Device(Device &&other) noexcept;
        Device &operator=(Device &&) = delete;
        Device(const Device &) = delete;
        Device &operator=(const Device &) = delete;

        bool subsystemStarted = false;
        bool mixerOpen = false;
    };

public:
    static constexpr int kEffectChannels = 15;

    // Starts SDL's audio subsystem and opens the device (48 kHz, 16-bit, stereo, 1024-frame buffer). Fails on a
    // machine with no sound device, or while another MixerAudio holds the device.
    [[nodiscard]] static Result<std::unique_ptr<MixerAudio>> Open();

    MixerAudio(Passkey, Device device, int sampleRate, int deviceChannels, bool limited);
    ~MixerAudio() override;
    MixerAudio(const MixerAudio &) = delete;
    MixerAudio &operator=(const MixerAudio &) = delete;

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

    // What the device is doing, for diagnostics and tests.
    int BusyEffectChannels() const;
    bool MusicPlaying() const;
    // One-shot plays dropped because every effect channel was busy.
    int DroppedPlays() const { return _droppedPlays; }
    // One-shot plays dropped because their clip had started less than its minInterval before.
    int HeldBackPlays() const { return _heldBackPlays; }
    // False only when the environment asked for the limiter to be left out (GAME_AUDIO_NO_LIMITER=1, read once at
    // Open): clips are then made at full level and the mix is summed as it comes, to measure what the limiter does.
    bool Limited() const { return _limited; }

private:
    struct ChunkDeleter {
        void operator()(Mix_Chunk *chunk) const;
    };
    struct Clip {
        // Declared first so it is destroyed last: the chunk reads these samples without copying them.
        std::vector<int16_t> samples;
        std::unique_ptr<Mix_Chunk, ChunkDeleter> chunk;
        std::uint64_t minIntervalMs = 0;
        // SDL's milliseconds at the last start; only read once started is set.
        std::uint64_t lastStartMs = 0;
        bool started = false;
    };

    struct Loop {
        MusicDesc desc;
        // Mono, made at the first play.
        std::vector<int16_t> samples;
        bool made = false;
    };

    // SDL_mixer's music hook and post-mix hook, on the sound device's thread: the music under the effects, then the
    // master bus's dip of the music and limiter.
    static void RenderMusic(void *self, std::uint8_t *stream, int bytes);
    static void FinishMix(void *self, std::uint8_t *stream, int bytes);
    MusicMixer::Track Prepare(Loop &loop);
    void ApplyMusicVolume();

    // Declared first so the clips are freed before the device closes.
    Device _device;
    int _sampleRate = 0;
    int _deviceChannels = 0;
    std::map<std::string, Clip, std::less<>> _clips;
    UnknownClipLog _unknownClips;
    std::map<std::string, Loop, std::less<>> _loops;
    // Samples of replaced loops: the device's thread may still be reading them, so they stay until the audio closes.
    std::vector<std::vector<int16_t>> _retired;
    std::string_view _music;
    std::string_view _intenseMusic;
    float _musicVolume = 0.0f;
    bool _muted = false;
    bool _effectsOn = true;
    bool _musicOn = true;
    int _droppedPlays = 0;
    int _heldBackPlays = 0;
    bool _limited = true;
    // Touched only by the sound device's thread once the hooks are set (the music's bus guards its own side).
    Limiter _limiter;
    MusicMixer _musicBus;
};

} // namespace platform
