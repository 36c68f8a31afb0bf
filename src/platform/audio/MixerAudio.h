#pragma once
// Audio through SDL2_mixer. One channel loops the music; the rest play one-shot sounds, first free one first.
// The mixed output goes through the limiter (Limiter.h).
// Clips are synthesised at the device's rate once, in AddClip; Play only starts a channel.

#include "platform/audio/Audio.h"
#include "platform/audio/Limiter.h"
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
    static constexpr int kMusicChannel = 0;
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
    void PlayMusic(std::string_view clip, float volume) override;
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

    // SDL_mixer's post-mix hook, on the sound device's thread: the master bus's limiter.
    static void LimitMix(void *self, std::uint8_t *stream, int bytes);
    void StartMusic(const Clip &clip);
    int MusicMixerVolume() const;

    // Declared first so the clips are freed before the device closes.
    Device _device;
    int _sampleRate = 0;
    int _deviceChannels = 0;
    std::map<std::string, Clip, std::less<>> _clips;
    UnknownClipLog _unknownClips;
    std::string_view _music;
    float _musicVolume = 0.0f;
    bool _muted = false;
    bool _effectsOn = true;
    bool _musicOn = true;
    int _droppedPlays = 0;
    int _heldBackPlays = 0;
    bool _limited = true;
    // Touched only by the sound device's thread once the hook is set.
    Limiter _limiter;
};

} // namespace platform
