/*
 * Renders the music loop into the device's buffers and lowers it again under loud effects. The
 * game's calls write _shared under the lock; Render copies it to _next and moves that to _live at
 * once, or, for another loop, after a fade-out. Each buffer needs Render, then the effects mixed
 * in, then Duck, which relies on the music values Render left in _rendered.
 */
#include "platform/audio/MusicMixer.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr float kFullScale = 32767.0f;

// The share of the way a one-pole ramp moves each sample to reach most of the way in `seconds`.
float StepFor(float seconds, int sampleRate) {
    // For 0.02 seconds at 48000 Hz the step is about 1/960, so 960 samples cover some 63% of the
    // way. The lower bounds keep the division away from zero.
    return 1.0f - std::exp(-1.0f / (std::max(seconds, 1.0e-4f) * static_cast<float>(std::max(sampleRate, 1))));
}

std::int16_t Saturate(float value) {
    return static_cast<std::int16_t>(std::lround(std::clamp(value, -kFullScale, kFullScale)));
}

} // namespace

// The effect level is kept above zero because Duck divides by a threshold made from it.
MusicMixer::MusicMixer(int sampleRate, float effectLevel)
    : _rendered(kMaxFrames, 0.0f), _effectLevel(std::max(effectLevel, 1.0e-3f)),
      _volumeStep(StepFor(kVolumeRampSeconds, sampleRate)), _intensityStep(StepFor(kIntensityFadeSeconds, sampleRate)),
      _attack(StepFor(kDuckAttackSeconds, sampleRate)), _release(StepFor(kDuckReleaseSeconds, sampleRate)) {}

void MusicMixer::Play(Track loop, Track intense) {
    const std::lock_guard<std::mutex> hold(_lock);
    _shared.loop = loop;
    _shared.intense = intense;
    // Bumped even for the same track, so playing it again starts it over. Stop's empty track
    // counts as another loop too, so the old one fades out first.
    ++_shared.generation;
}

void MusicMixer::Stop() {
    Play({}, {});
}

void MusicMixer::SetIntense(bool intense) {
    const std::lock_guard<std::mutex> hold(_lock);
    _shared.intenseOn = intense;
}

void MusicMixer::SetVolume(float volume) {
    const std::lock_guard<std::mutex> hold(_lock);
    // A NaN would pass through the clamp and stay in the running gain for good.
    _shared.volume = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
}

bool MusicMixer::Playing() const {
    const std::lock_guard<std::mutex> hold(_lock);
    return _shared.loop.frames > 0;
}

void MusicMixer::Render(std::int16_t *stream, std::size_t frames, int channels) {
    // If the game holds the lock, this buffer uses the state seen last and the change waits for
    // the next one.
    if (_lock.try_lock()) {
        _next = _shared;
        _lock.unlock();
    }
    // Another loop waits until this one has faded out, so the change does not click.
    const bool switching = _next.generation != _live.generation;
    if (!switching)
        _live = _next;
    else if (_live.loop.frames == 0 || _gain < kSilentGain) {
        _live = _next;
        _position = 0;
        _intensePosition = 0;
        _gain = 0.0f;
        _intensity = 0.0f;
    }
    _renderedFrames = 0;
    const Track &loop = _live.loop;
    if (loop.frames == 0 || loop.samples == nullptr)
        return;
    const Track &intense = _live.intense.frames > 0 ? _live.intense : loop;
    const float intensity = _live.intense.frames > 0 && _live.intenseOn ? 1.0f : 0.0f;
    // While another loop waits, the target is 0: from a gain of 0.2, falling below 0.001 takes
    // about 0.1 seconds.
    const float volume = _next.generation != _live.generation ? 0.0f : _live.volume;
    const auto width = static_cast<std::size_t>(std::max(channels, 1));
    for (std::size_t frame = 0; frame < frames; ++frame) {
        _gain += (volume - _gain) * _volumeStep;
        _intensity += (intensity - _intensity) * _intensityStep;
        const float calm = loop.samples[_position];
        const float loud = intense.samples[_intensePosition];
        const float value = (calm + (loud - calm) * _intensity) * _gain;
        // Each loop wraps at its own length, so a longer intense loop is not cut short.
        if (++_position >= loop.frames)
            _position = 0;
        if (++_intensePosition >= intense.frames)
            _intensePosition = 0;
        if (frame < kMaxFrames)
            _rendered[frame] = value;
        std::int16_t *at = stream + frame * width;
        for (std::size_t c = 0; c < width; ++c)
            at[c] = Saturate(static_cast<float>(at[c]) + value);
    }
    _renderedFrames = std::min(frames, kMaxFrames);
}

void MusicMixer::Duck(std::int16_t *stream, std::size_t frames, int channels) {
    const auto width = static_cast<std::size_t>(std::max(channels, 1));
    const std::size_t count = std::min(frames, _renderedFrames);
    const float fullDuck = kFullDuckLevel * _effectLevel * kFullScale;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const float music = frame < count ? _rendered[frame] : 0.0f;
        std::int16_t *at = stream + frame * width;
        float level = 0.0f;
        // Taking the remembered music off the mix leaves the effects alone, so the music does not
        // duck itself.
        for (std::size_t c = 0; c < width; ++c)
            level = std::max(level, std::fabs(static_cast<float>(at[c]) - music));
        _envelope += (level - _envelope) * (level > _envelope ? _attack : _release);
        // Half the full-duck level aims at a gain of 0.725, the full level or more at 0.45.
        const float target = 1.0f - (1.0f - kDuckedGain) * std::min(1.0f, _envelope / fullDuck);
        // The follower already moves smoothly; this keeps the gain itself from jumping when the envelope's
        // attack meets a sudden hit.
        _duckGain += (target - _duckGain) * _attack;
        if (frame >= count)
            continue;
        // The music is already in the mix, so only the difference is added: 1000 at a gain of 0.45
        // gets -550, leaving 450.
        const float lowered = music * (_duckGain - 1.0f);
        for (std::size_t c = 0; c < width; ++c)
            at[c] = Saturate(static_cast<float>(at[c]) + lowered);
    }
    // Used up, so a second Duck without a Render cannot lower the same music twice.
    _renderedFrames = 0;
}

} // namespace platform
