#pragma once
// The music's bus, between the game's thread and the sound device's. The game says what to play (a loop and the
// loop it turns into when the fight grows intense), how loud, and when to stop; the device's thread renders the
// loop into each buffer before the effects are mixed over it (Render), then, once they are (Duck), dips the music
// under the loud effects like a side chain: the gain follows the effects' level down quickly and back up slowly.
// Every change of level (volume, music on or off, the intense loop fading in, the dip) is a smooth ramp, never a
// step, so none of them clicks. Render and Duck allocate nothing.
//
// The game's side only ever holds the lock for a few assignments and the device's side only tries it, so neither
// waits on the other. The tracks' samples must stay in place while the mixer lives.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace platform {

class MusicMixer {
public:
    // Mono samples of one loop.
    struct Track {
        const std::int16_t *samples = nullptr;
        std::size_t frames = 0;
    };

    // The music's gain under the loudest effects, and the effects' level (a share of full scale, at the level they
    // were made) from which the dip is that deep; quieter effects dip it in proportion.
    static constexpr float kDuckedGain = 0.45f;
    static constexpr float kFullDuckLevel = 0.3f;
    static constexpr float kDuckAttackSeconds = 0.015f;
    static constexpr float kDuckReleaseSeconds = 0.4f;
    static constexpr float kVolumeRampSeconds = 0.02f;
    static constexpr float kIntensityFadeSeconds = 0.6f;
    // The longest device buffer Duck handles in full; beyond it the rest of a buffer is left as it is.
    static constexpr std::size_t kMaxFrames = 16384;
    // A gain this low is silence: the old loop may give way to the next one.
    static constexpr float kSilentGain = 1.0e-3f;

    // `effectLevel`: the share of its level at which an effect reaches the mix (the limiter's headroom, or 1).
    MusicMixer(int sampleRate, float effectLevel);

    // The game's side. Playing another loop starts it from its beginning, faded in; the intense loop (none when
    // empty) plays in step with it, silent until SetIntense.
    void Play(Track loop, Track intense);
    void Stop();
    void SetIntense(bool intense);
    // 0..1 of the loop's own level; 0 silences it, and it keeps its place.
    void SetVolume(float volume);
    bool Playing() const;

    // The device's side. Adds the music into `stream` (interleaved) and remembers it for Duck.
    void Render(std::int16_t *stream, std::size_t frames, int channels);
    // Lowers the music Render just added under the effects that the mixer has added since.
    void Duck(std::int16_t *stream, std::size_t frames, int channels);

    // The dip's gain now, 1 when no effect sounds.
    float DuckGain() const { return _duckGain; }

private:
    struct State {
        Track loop;
        Track intense;
        bool intenseOn = false;
        float volume = 0.0f;
        // Bumped when another loop starts, so the device's side knows to start from the top.
        unsigned generation = 0;
    };

    mutable std::mutex _lock;
    State _shared;

    // The device's thread only.
    State _live;
    // What the game's side last said, as the device's side last saw it.
    State _next;
    std::size_t _position = 0;
    std::size_t _intensePosition = 0;
    float _gain = 0.0f;
    float _intensity = 0.0f;
    float _envelope = 0.0f;
    float _duckGain = 1.0f;
    std::vector<float> _rendered;
    std::size_t _renderedFrames = 0;
    float _effectLevel;
    float _volumeStep, _intensityStep, _attack, _release;
};

} // namespace platform
