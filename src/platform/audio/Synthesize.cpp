#include "platform/audio/Synthesize.h"

#include "platform/audio/NoiseSource.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

constexpr int kMaxSampleRate = 384000;
constexpr double kTwoPi = 6.283185307179586;
// Shortest fade in and out: under a couple of milliseconds a start or stop at full level is heard as a click.
constexpr double kMinRampSeconds = 0.002;
constexpr double kMinFrequency = 1.0;
constexpr double kMaxFrequency = 20000.0;

double SemitonesToRatio(double semitones) {
    return std::exp2(semitones / 12.0);
}

double FrequencyAt(const SoundDesc &desc, double progress, double seconds, double nyquist) {
    const double start = desc.startFrequency;
    const double end = desc.endFrequency;
    double frequency =
        desc.sweep == Sweep::Exponential ? start * std::pow(end / start, progress) : start + (end - start) * progress;
    const int step = std::min(desc.arpeggioSteps - 1, static_cast<int>(progress * desc.arpeggioSteps));
    frequency *= SemitonesToRatio(step * static_cast<double>(desc.arpeggioSemitones));
    if (desc.vibratoDepth > 0.0f)
        frequency *= SemitonesToRatio(desc.vibratoDepth * std::sin(kTwoPi * desc.vibratoRate * seconds));
    return std::clamp(frequency, kMinFrequency, std::min(kMaxFrequency, nyquist));
}

// Attack, decay and sustain shaped from the front, multiplied by a release fade from the back: the product is
// continuous even when the phases overlap in a short clip, and is 0 at the first and last sample.
class Envelope {
public:
    Envelope(const SoundDesc &desc, int sampleRate, int sampleCount)
        : _attack(std::max<double>(desc.attack, kMinRampSeconds) * sampleRate), _decay(desc.decay * sampleRate),
          _sustain(desc.sustain), _release(std::max<double>(desc.release, kMinRampSeconds) * sampleRate),
          _last(sampleCount - 1) {}

    double At(int index) const {
        const double i = index;
        double level = _sustain;
        if (i < _attack)
            level = i / _attack;
        else if (i < _attack + _decay)
            level = 1.0 - (1.0 - _sustain) * (i - _attack) / _decay;
        const double fadeOut = std::min(1.0, (_last - i) / _release);
        return level * fadeOut;
    }

private:
    double _attack, _decay, _sustain, _release, _last;
};

class Oscillator {
public:
    explicit Oscillator(Wave wave) : _wave(wave) {}

    // Advances by one sample at the given frequency and returns the wave's value in [-1, 1].
    double Step(double cyclesPerSample, NoiseSource &noise) {
        const double before = _phase;
        _phase += cyclesPerSample;
        _phase -= std::floor(_phase);
        // Pitched noise: a new random level every half cycle, so the sweep is heard in the noise too.
        if (_wave == Wave::Noise && (_phase < before || (before < 0.5 && _phase >= 0.5)))
            _held = noise.Next();
        return Value(before);
    }

private:
    double Value(double phase) const {
        switch (_wave) {
        case Wave::Sine:
            return std::sin(kTwoPi * phase);
        case Wave::Square:
            return phase < 0.5 ? 1.0 : -1.0;
        case Wave::Triangle:
            return 1.0 - 4.0 * std::fabs(phase - 0.5);
        case Wave::Saw:
            return 2.0 * phase - 1.0;
        case Wave::Noise:
            return _held;
        }
        return 0.0;
    }

    Wave _wave;
    double _phase = 0.0;
    double _held = 0.0;
};

} // namespace

std::vector<int16_t> Synthesize(const SoundDesc &desc, int sampleRate) {
    if (sampleRate < 1 || sampleRate > kMaxSampleRate || !Validate(desc))
        return {};
    const int count = static_cast<int>(std::lround(static_cast<double>(desc.duration) * sampleRate));
    std::vector<int16_t> samples(static_cast<size_t>(count));

    const Envelope envelope(desc, sampleRate, count);
    Oscillator oscillator(desc.wave);
    NoiseSource noise(0x9E3779B9u);
    const double nyquist = sampleRate / 2.0;
    const double noiseMix = desc.noiseMix;
    const double scale = 32767.0 * desc.volume;
    for (int i = 0; i < count; ++i) {
        const double seconds = static_cast<double>(i) / sampleRate;
        const double progress = static_cast<double>(i) / count;
        const double frequency = FrequencyAt(desc, progress, seconds, nyquist);
        double value = oscillator.Step(frequency / sampleRate, noise);
        if (noiseMix > 0.0)
            value = (1.0 - noiseMix) * value + noiseMix * noise.Next();
        const double sample = std::clamp(value * envelope.At(i) * scale, -32767.0, 32767.0);
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(sample));
    }
    return samples;
}

} // namespace platform
