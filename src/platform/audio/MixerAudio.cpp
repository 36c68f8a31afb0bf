/*
 * Opens the process's one SDL_mixer device, turns sound and music descriptions into samples at its
 * rate, and plays them. Open builds a Device step by step and hands it to a MixerAudio, whose
 * constructor hooks two callbacks into the mixer. Calls from the game look clips and loops up by
 * name, then start a channel or pass tracks and a volume to the music bus. On the device's thread
 * RenderMusic adds the music, the mixer adds the channels, and FinishMix ducks and limits the sum.
 * That thread reads the sample buffers in place, so replacing one has to follow a strict order.
 */
#include "platform/audio/MixerAudio.h"

#include "platform/audio/Synthesize.h"
#include "platform/audio/SynthesizeMusic.h"
#include "platform/core/Log.h"
#include "platform/core/Math.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cmath>
#include <string_view>

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace platform {
namespace {

constexpr int kRequestedRate = 48000;
constexpr int kRequestedChannels = 2;
// At 48000 Hz, 1024 frames last about 21 ms, which is how long a buffer's worth of sound waits at
// least.
constexpr int kBufferFrames = 1024;
constexpr int kEffectsGroup = 1;

// SDL_mixer's device is process-wide: a second owner would fight the first over channels.
bool deviceHeld = false;

#if defined(__linux__)
extern "C" {
using AlsaErrorHandler = void (*)(const char *file, int line, const char *function, int error, const char *format, ...);
void IgnoreAlsaError(const char *, int, const char *, int, const char *, ...) {}
}

// ALSA prints its own lines on stderr for every device it fails to find (eight of them on a machine with no sound
// card) ahead of our one warning, which already carries SDL's reason. SDL loads the library at run time, so its error
// handler is set through the same library, loaded here first; where there is no ALSA there is nothing to quieten.
void QuietenAlsa() {
    static bool done = false;
    if (done)
        return;
    // Set before the attempt, so a machine without the library is not searched again at the next
    // Open.
    done = true;
    // Kept loaded for the process: SDL shares this copy, and the handler must outlive every device open.
    void *alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (alsa == nullptr)
        return;
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&IgnoreAlsaError);
}
#else
void QuietenAlsa() {}
#endif

// Maps a share to SDL_mixer's scale of 0 to 128: 0.5 becomes 64.
int MixerVolume(float volume) {
    return static_cast<int>(std::lround(Clamp01(volume) * MIX_MAX_VOLUME));
}

// For the mix check only: the same program with the master bus as it was before the limiter.
bool LimiterBypassed() {
    const char *value = SDL_getenv("GAME_AUDIO_NO_LIMITER");
    // Only the exact text "1" turns the limiter off; unset, empty or "true" leaves it on.
    return value != nullptr && std::string_view(value) == "1";
}

// Call it straight after the failed call, since SDL keeps only the latest error text.
Error MixerError(const char *what) {
    return Error{std::string(what) + ": " + Mix_GetError()};
}

} // namespace

void MixerAudio::ChunkDeleter::operator()(Mix_Chunk *chunk) const {
    // Also stops any channel still playing it, so the samples may be freed right after.
    Mix_FreeChunk(chunk);
}

MixerAudio::Device::~Device() {
    // The flags say how far opening got, so a half-finished Open undoes just the steps that
    // succeeded. Clearing deviceHeld lets a later Open try again.
    if (mixerOpen) {
        Mix_CloseAudio();
        deviceHeld = false;
    }
    if (subsystemStarted)
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

MixerAudio::Device::Device(Device &&other) noexcept
    : subsystemStarted(other.subsystemStarted), mixerOpen(other.mixerOpen) {
    // The emptied source then closes nothing; otherwise the temporaries a Device passes through on
    // its way into the MixerAudio would shut the mixer under it.
    other.subsystemStarted = false;
    other.mixerOpen = false;
}

Result<std::unique_ptr<MixerAudio>> MixerAudio::Open() {
    if (deviceHeld)
        return Error{"the sound device is already open; keep one Audio for the whole program"};
    Device device;
    // Has to come before SDL starts its audio, because that is when ALSA looks for devices and
    // prints.
    QuietenAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        return Error{std::string("SDL could not start its audio subsystem: ") + SDL_GetError()};
    device.subsystemStarted = true;
    if (Mix_OpenAudio(kRequestedRate, AUDIO_S16SYS, kRequestedChannels, kBufferFrames) != 0)
        return MixerError("could not open the sound device");
    device.mixerOpen = true;
    deviceHeld = true;

    // The device may run at another rate or channel count than asked; clips are made to match it.
    int rate = 0;
    Uint16 format = 0;
    int channels = 0;
    if (Mix_QuerySpec(&rate, &format, &channels) == 0)
        return MixerError("could not read the device's format");
    // Everything here writes native 16-bit samples, so another format would turn them to noise,
    // and a channel count of 0 would make the hooks divide by zero.
    if (format != AUDIO_S16SYS || rate <= 0 || channels <= 0)
        return Error{"the device opened in an unexpected format (" + std::to_string(format) + ", " +
                     std::to_string(rate) + " Hz, " + std::to_string(channels) + " channels)"};
    if (Mix_AllocateChannels(kEffectChannels) != kEffectChannels)
        return MixerError("could not allocate mixing channels");
    // The last channel is inclusive, hence the minus 1: channels 0 to 14 form the group that Play
    // searches and SetEffectsOn halts.
    Mix_GroupChannels(0, kEffectChannels - 1, kEffectsGroup);
    return std::make_unique<MixerAudio>(Passkey{}, std::move(device), rate, channels, !LimiterBypassed());
}

MixerAudio::MixerAudio(Passkey, Device device, int sampleRate, int deviceChannels, bool limited)
    : _device(std::move(device)), _sampleRate(sampleRate), _deviceChannels(deviceChannels), _limited(limited),
      _limiter(sampleRate), _musicBus(sampleRate, limited ? Limiter::kHeadroom : 1.0f) {
    if (!_limited)
        Log::Warning("audio", "GAME_AUDIO_NO_LIMITER=1: the master bus is not limited and may clip");
    // Hooked last, when the members are built, as the device's thread may call in at once. The
    // hooks keep this pointer, so the object must stay at its address until the destructor unhooks
    // it.
    Mix_HookMusic(&MixerAudio::RenderMusic, this);
    Mix_SetPostMix(&MixerAudio::FinishMix, this);
}

MixerAudio::~MixerAudio() {
    // Each of these waits for the device's thread to leave the hook it replaces.
    Mix_HookMusic(nullptr, nullptr);
    Mix_SetPostMix(nullptr, nullptr);
}

void MixerAudio::RenderMusic(void *self, Uint8 *stream, int bytes) {
    auto &audio = *static_cast<MixerAudio *>(self);
    // Turns bytes into frames: 4096 bytes of 16-bit stereo are 1024 frames of 4 bytes.
    const auto frameBytes = static_cast<std::size_t>(audio._deviceChannels) * sizeof(int16_t);
    audio._musicBus.Render(reinterpret_cast<int16_t *>(stream), static_cast<std::size_t>(bytes) / frameBytes,
                           audio._deviceChannels);
}

void MixerAudio::FinishMix(void *self, Uint8 *stream, int bytes) {
    auto &audio = *static_cast<MixerAudio *>(self);
    const auto frameBytes = static_cast<std::size_t>(audio._deviceChannels) * sizeof(int16_t);
    auto *samples = reinterpret_cast<int16_t *>(stream);
    const std::size_t frames = static_cast<std::size_t>(bytes) / frameBytes;
    // Ducking comes before limiting because Duck finds the effects by subtracting the music as it
    // was rendered; after the limiter's gain that difference would no longer be the effects.
    audio._musicBus.Duck(samples, frames, audio._deviceChannels);
    // Without the limiter the clips are made at full level, so its makeup gain would play them
    // four times too loud.
    if (audio._limited)
        audio._limiter.Process(samples, frames, audio._deviceChannels);
}

void MixerAudio::AddClip(std::string name, const SoundDesc &desc) {
    // A refused description leaves an earlier clip of the same name in place.
    if (auto valid = Validate(desc); !valid) {
        Log::Error("audio", "clip \"" + name + "\": " + valid.Fault().message);
        return;
    }
    const std::vector<int16_t> mono = Synthesize(desc, _sampleRate);
    Clip fresh;
    fresh.minIntervalMs = static_cast<std::uint64_t>(std::lround(desc.minInterval * 1000.0f));
    // Made with headroom: the limiter on the mixed output gives the level back.
    const float level = _limited ? Limiter::kHeadroom : 1.0f;
    fresh.samples.resize(mono.size() * static_cast<size_t>(_deviceChannels));
    for (size_t frame = 0; frame < mono.size(); ++frame) {
        // With the limiter on, a sample of 20000 is stored as 5000, then copied to each channel of
        // its frame: on stereo, frame 3 fills places 6 and 7.
        const auto sample = static_cast<int16_t>(std::lround(static_cast<float>(mono[frame]) * level));
        for (int channel = 0; channel < _deviceChannels; ++channel)
            fresh.samples[frame * static_cast<size_t>(_deviceChannels) + static_cast<size_t>(channel)] = sample;
    }
    // A clip with no samples is still stored, without a chunk: HasClip finds it and Play passes
    // over it silently.
    if (!fresh.samples.empty()) {
        const auto bytes = static_cast<Uint32>(fresh.samples.size() * sizeof(int16_t));
        Mix_Chunk *chunk = Mix_QuickLoad_RAW(reinterpret_cast<Uint8 *>(fresh.samples.data()), bytes);
        if (chunk == nullptr) {
            Log::Error("audio", "clip \"" + name + "\": " + MixerError("could not make a chunk").message);
            return;
        }
        fresh.chunk.reset(chunk);
    }

    auto found = _clips.find(name);
    if (found == _clips.end()) {
        _clips.emplace(std::move(name), std::move(fresh));
        return;
    }
    // Free the old chunk before its samples: freeing halts the channels reading them.
    found->second.chunk.reset();
    // Moving a vector keeps its buffer at the same address, so the new chunk still points at its
    // samples. The new clip has not started yet, so its first play is not held back.
    found->second = std::move(fresh);
}

bool MixerAudio::HasClip(std::string_view name) const {
    return _clips.find(name) != _clips.end();
}

void MixerAudio::Play(std::string_view clip, float volume) {
    const auto found = _clips.find(clip);
    // Checked before the mute and effects switches, so a misspelt name is reported even while the
    // sound is off.
    if (found == _clips.end()) {
        _unknownClips.Report(clip);
        return;
    }
    Clip &sound = found->second;
    if (_muted || !_effectsOn || !sound.chunk)
        return;
    const std::uint64_t now = SDL_GetTicks64();
    // With an interval of 50 ms and a start at 1000, a play at 1049 is held back and one at 1050
    // goes ahead. Without the started flag, the initial lastStartMs of 0 would hold back plays in
    // SDL's first milliseconds.
    if (sound.started && now - sound.lastStartMs < sound.minIntervalMs) {
        ++_heldBackPlays;
        return;
    }
    const int channel = Mix_GroupAvailable(kEffectsGroup);
    if (channel < 0) {
        ++_droppedPlays;
        return;
    }
    // A channel keeps the volume of its last sound, or the 0 that SetMuted gave it, so each play
    // sets its own, and does so before the sound starts.
    Mix_Volume(channel, MixerVolume(volume));
    if (Mix_PlayChannel(channel, sound.chunk.get(), 0) < 0) {
        ++_droppedPlays;
        return;
    }
    sound.started = true;
    sound.lastStartMs = now;
}

void MixerAudio::AddMusic(std::string name, const MusicDesc &desc) {
    if (auto valid = Validate(desc); !valid) {
        Log::Error("audio", "music \"" + name + "\": " + valid.Fault().message);
        return;
    }
    auto found = _loops.find(name);
    if (found == _loops.end()) {
        _loops.emplace(std::move(name), Loop{desc, {}, false});
        return;
    }
    const bool playing = found->first == _music || found->first == _intenseMusic;
    // The move hands the buffer over without copying it, so the pointer that the music bus holds
    // stays good while the old loop fades out.
    if (playing)
        _retired.push_back(std::move(found->second.samples));
    found->second = Loop{desc, {}, false};
    if (playing) {
        const std::string loop(_music), intense(_intenseMusic);
        // With the name cleared, PlayMusic sees a change and hands over the new samples; with the
        // same names it would only set the volume.
        _music = {};
        PlayMusic(loop, intense, _musicVolume);
    }
}

bool MixerAudio::HasMusic(std::string_view name) const {
    return _loops.find(name) != _loops.end();
}

MusicMixer::Track MixerAudio::Prepare(Loop &loop) {
    // Synthesised once, on the caller's thread. The track points into loop.samples, which must not
    // be changed afterwards while the bus may read it.
    if (!loop.made) {
        loop.samples = SynthesizeMusic(loop.desc, _sampleRate);
        loop.made = true;
    }
    return {loop.samples.data(), loop.samples.size()};
}

void MixerAudio::PlayMusic(std::string_view loop, std::string_view intenseLoop, float volume) {
    const auto found = _loops.find(loop);
    const auto intense = intenseLoop.empty() ? _loops.end() : _loops.find(intenseLoop);
    // Both names are checked before anything changes, so an unknown one leaves the current music
    // playing.
    if (found == _loops.end() || (!intenseLoop.empty() && intense == _loops.end())) {
        _unknownClips.Report(found == _loops.end() ? loop : intenseLoop);
        return;
    }
    _musicVolume = Clamp01(volume);
    const std::string_view intenseName = intense == _loops.end() ? std::string_view() : intense->first;
    // Asking again for the same pair does not restart it; only the volume is applied. The stored
    // names view the map's own keys, which outlive the caller's strings.
    if (_music != found->first || _intenseMusic != intenseName) {
        _music = found->first;
        _intenseMusic = intenseName;
        const MusicMixer::Track track = Prepare(found->second);
        const MusicMixer::Track intenseTrack = intense == _loops.end() ? MusicMixer::Track{} : Prepare(intense->second);
        // Cleared before Play, so the device's thread cannot pick up the new loop with the old
        // intense setting.
        _musicBus.SetIntense(false);
        _musicBus.Play(track, intenseTrack);
    }
    ApplyMusicVolume();
}

void MixerAudio::SetMusicIntense(bool intense) {
    _musicBus.SetIntense(intense);
}

void MixerAudio::StopMusic() {
    _musicBus.Stop();
    // Forgetting the names makes a later PlayMusic of the same pair count as a change and start it
    // again.
    _music = {};
    _intenseMusic = {};
}

void MixerAudio::SetMuted(bool muted) {
    _muted = muted;
    // Sounds already playing run on at volume 0, and unmuting does not raise them again; the next
    // Play on a channel does.
    if (muted)
        Mix_Volume(-1, 0);
    ApplyMusicVolume();
}

void MixerAudio::SetEffectsOn(bool on) {
    _effectsOn = on;
    if (!on)
        Mix_HaltGroup(kEffectsGroup);
}

void MixerAudio::SetMusicOn(bool on) {
    _musicOn = on;
    ApplyMusicVolume();
}

// Made with headroom, like the clips: the limiter gives the level back.
void MixerAudio::ApplyMusicVolume() {
    const float level = _limited ? Limiter::kHeadroom : 1.0f;
    // With the limiter on, a music volume of 0.8 reaches the bus as 0.2. Muting sends 0 but keeps
    // _musicVolume, so the level returns when the sound does.
    _musicBus.SetVolume(_muted || !_musicOn ? 0.0f : _musicVolume * level);
}

int MixerAudio::BusyEffectChannels() const {
    int busy = 0;
    for (int channel = 0; channel < kEffectChannels; ++channel)
        if (Mix_Playing(channel) != 0)
            ++busy;
    return busy;
}

bool MixerAudio::MusicPlaying() const {
    return _musicBus.Playing();
}

} // namespace platform
