/*
 * Renders a music loop by adding notes into one buffer of doubles and scaling that to 16 bits at
 * the end. SynthesizeMusic checks its input, Score turns the chords and step patterns into Note
 * values, and Loop::Add mixes each note in, going round from the end to the start. Finish comes
 * after the last note, since its scale depends on the peak of the whole mix. Noise notes share one
 * generator in Loop, so the order in which Score adds notes is part of the result.
 */
#include "platform/audio/SynthesizeMusic.h"

#include "platform/audio/NoiseSource.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {
namespace {

constexpr int kMaxSampleRate = 384000;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kStepsPerBarBass = 8;
constexpr int kStepsPerBarDrums = 16;
constexpr int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
constexpr int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};

// A sine from a table, linearly between its entries: far quicker than std::sin, and its error (under 1e-5) is
// far below what 16 bits hold.
double Sine(double phase) {
    constexpr int kSize = 4096;
    static const std::vector<double> table = [] {
        // One entry more than kSize, so a phase just under 1, which lands in entry 4095, can still
        // read its right neighbour. Callers keep phase from 0 to under 1; nothing here wraps it.
        std::vector<double> values(kSize + 1);
        for (int i = 0; i <= kSize; ++i)
            values[static_cast<std::size_t>(i)] = std::sin(kTwoPi * i / kSize);
        return values;
    }();
    const double at = phase * kSize;
    const auto index = static_cast<std::size_t>(at);
    const double between = at - static_cast<double>(index);
    return table[index] + (table[index + 1] - table[index]) * between;
}

// Twelve equal steps to the octave around note 69 at 440 Hz: 81 gives 880 and 57 gives 220.
double Frequency(double midi) {
    return 440.0 * std::exp2((midi - 69.0) / 12.0);
}

// One voice: a wave (or noise) with a pitch glide, through a one-pole low-pass and an envelope that starts and ends
// at 0, so that notes laid over each other and round the loop never click.
struct Note {
    double start = 0.0;  // seconds into the loop
    double length = 0.0; // seconds
    double startFrequency = 440.0;
    double endFrequency = 440.0;
    Wave wave = Wave::Sine;
    double level = 1.0;
    double attack = 0.005;
    double release = 0.05;
    double decay = 0.0;    // seconds for the level to fall to 1/e after the attack; 0 holds it
    double lowPass = 0.0;  // Hz; 0 leaves the wave as it is
    double highPass = 0.0; // Hz; 0 leaves it
};

class Loop {
public:
    Loop(std::size_t frames, int sampleRate) : _mix(frames, 0.0), _rate(sampleRate) {}

    void Add(const Note &note) {
        const auto frames = static_cast<long>(_mix.size());
        // At least 2 samples, so the envelope's first and last samples are different ones and the
        // glide is not divided by zero.
        const long count = std::max(2L, std::lround(note.length * _rate));
        // Ramps last at least 2 ms, which also keeps the divisions below finite; the hat's 0.001
        // becomes 0.002.
        const double attack = std::max(0.002, note.attack) * _rate;
        const double perAttack = 1.0 / attack;
        const double perRelease = 1.0 / (std::max(0.002, note.release) * _rate);
        // One-pole filter weights. A low-pass weight of 1 makes low equal to the input, and a
        // high-pass weight of 0 leaves slow at 0, so a cutoff of 0 switches either filter off
        // without a branch in the loop.
        const double lowPass = note.lowPass > 0.0 ? 1.0 - std::exp(-kTwoPi * note.lowPass / _rate) : 1.0;
        const double highPass = note.highPass > 0.0 ? 1.0 - std::exp(-kTwoPi * note.highPass / _rate) : 0.0;
        // Stepped by multiplying rather than by an exp a sample: a level's loops are made while it loads.
        const double glidePerSample = std::exp(std::log(note.endFrequency / note.startFrequency) / count);
        const double decayPerSample = note.decay > 0.0 ? std::exp(-1.0 / (note.decay * _rate)) : 1.0;
        double cyclesPerSample = note.startFrequency / _rate;
        double phase = 0.0, low = 0.0, slow = 0.0, decayed = 1.0;
        // A start that rounds to the loop's length goes to sample 0; adding frames before the
        // second remainder brings a negative start into range too.
        long at = (std::lround(note.start * _rate) % frames + frames) % frames;
        for (long i = 0; i < count; ++i) {
            // The wave is read at the phase before the step, so a note begins at phase 0. Taking
            // off the whole part keeps phase under 1, as Sine needs.
            const double before = phase;
            phase += cyclesPerSample;
            phase -= std::floor(phase);
            cyclesPerSample *= glidePerSample;
            double value = 0.0;
            switch (note.wave) {
            case Wave::Sine:
                value = Sine(before);
                break;
            case Wave::Square:
                value = before < 0.5 ? 1.0 : -1.0;
                break;
            case Wave::Triangle:
                value = 1.0 - 4.0 * std::fabs(before - 0.5);
                break;
            case Wave::Saw:
                value = 2.0 * before - 1.0;
                break;
            case Wave::Noise:
                value = _noise.Next();
                break;
            }
            low += lowPass * (value - low);
            slow += highPass * (low - slow);
            // The two ramps give 0 at i = 0 and at i = count - 1. In a note shorter than its
            // attack and release together they overlap, so it stays below full level instead of
            // jumping.
            const double envelope = std::min(1.0, static_cast<double>(i) * perAttack) *
                                    std::min(1.0, static_cast<double>(count - 1 - i) * perRelease);
            if (i > attack)
                decayed *= decayPerSample;
            _mix[static_cast<std::size_t>(at)] += note.level * envelope * decayed * (low - slow);
            // A note longer than the loop goes round again and adds to itself, as a pad of 1.4
            // bars does in a one-bar loop.
            if (++at == frames)
                at = 0;
        }
    }

    std::vector<int16_t> Finish(double volume) const {
        double peak = 0.0;
        for (const double sample : _mix)
            peak = std::max(peak, std::fabs(sample));
        // Only the balance between note levels matters, as the peak is scaled to the volume: a
        // peak of 2.5 at volume 0.5 gives a scale of 6553.4. A silent mix gets 0 instead of a
        // division by zero.
        const double scale = peak > 0.0 ? volume * 32767.0 / peak : 0.0;
        std::vector<int16_t> samples(_mix.size());
        for (std::size_t i = 0; i < _mix.size(); ++i)
            samples[i] = static_cast<int16_t>(std::lround(std::clamp(_mix[i] * scale, -32767.0, 32767.0)));
        return samples;
    }

private:
    std::vector<double> _mix;
    double _rate;
    // Moves on with each noise sample for as long as the loop lives, so adding one noise note
    // changes the noise of those after it.
    NoiseSource _noise{0x2545F491u};
};

// Walks the description bar by bar and hands Loop finished notes. It keeps references to both, so
// they must outlive it.
class Score {
public:
    Score(const MusicDesc &desc, Loop &loop)
        : _desc(desc), _loop(loop), _beat(60.0 / static_cast<double>(desc.tempo)),
          _scale(desc.scale == MusicScale::Major ? kMajor : kMinor) {}

    void Write() {
        for (std::size_t bar = 0; bar < _desc.chords.size(); ++bar) {
            const int chord = _desc.chords[bar] - 1;
            Pad(bar, chord);
            Bass(bar, chord);
            Drums(bar);
        }
        Lead();
    }

private:
    // A degree counted from 0, any number of octaves up, as a MIDI note above `base`.
    double Pitch(int degree, int base) const { return base + 12 * (degree / 7) + _scale[degree % 7]; }
    double BarStart(std::size_t bar) const { return static_cast<double>(bar) * 4.0 * _beat; }

    void Pad(std::size_t bar, int chord) {
        const double barLength = 4.0 * _beat;
        // The chord is every other degree: chord 5 in major takes degrees 4, 6 and 8, which Pitch
        // turns into 7, 11 and 14 semitones.
        for (const int step : {0, 2, 4}) {
            Note note;
            note.start = BarStart(bar);
            // Each chord swells in and fades under the next one.
            note.length = barLength * 1.4;
            note.startFrequency = note.endFrequency = Frequency(Pitch(chord + step, _desc.root + 12));
            note.wave = _desc.padWave;
            note.level = _desc.padVolume / 3.0;
            note.attack = barLength * 0.3;
            // Counted in bars, the fade runs from 0.8 to 1.4, while the next chord starts at 1 and
            // is full at 1.3.
            note.release = barLength * 0.6;
            note.lowPass = 1400.0;
            _loop.Add(note);
        }
    }

    void Bass(std::size_t bar, int chord) {
        if (_desc.bass.empty())
            return;
        const double step = _beat / 2.0;
        for (int s = 0; s < kStepsPerBarBass; ++s) {
            // The step index counts on through the bars, so a 16-step pattern spans two bars
            // before it repeats. '.' rests, '5' plays four degrees up, 'o' an octave up, and other
            // characters the chord's root.
            const char kind = _desc.bass[(bar * kStepsPerBarBass + static_cast<std::size_t>(s)) % _desc.bass.size()];
            if (kind == '.')
                continue;
            const double pitch =
                kind == '5' ? Pitch(chord + 4, _desc.root) : Pitch(chord, _desc.root) + (kind == 'o' ? 12 : 0);
            Note note;
            note.start = BarStart(bar) + s * step;
            note.length = step * 0.95;
            note.startFrequency = note.endFrequency = Frequency(pitch);
            note.wave = _desc.bassWave;
            note.level = _desc.bassVolume;
            note.attack = 0.004;
            note.release = step * 0.3;
            note.decay = 0.3;
            note.lowPass = 700.0;
            _loop.Add(note);
        }
    }

    void Drums(std::size_t bar) {
        // Each drum is one note shape struck where its pattern says; its level is a share of the drums' volume.
        static constexpr Note kKick{.length = 0.25,
                                    .startFrequency = 140.0,
                                    .endFrequency = 42.0,
                                    .level = 1.2,
                                    .attack = 0.002,
                                    .release = 0.05,
                                    .decay = 0.09};
        static constexpr Note kSnare{.length = 0.18,
                                     .wave = Wave::Noise,
                                     .level = 0.45,
                                     .attack = 0.002,
                                     .release = 0.04,
                                     .decay = 0.05,
                                     .lowPass = 5000.0,
                                     .highPass = 300.0};
        static constexpr Note kHat{.length = 0.05,
                                   .wave = Wave::Noise,
                                   .level = 0.25,
                                   .attack = 0.001,
                                   .release = 0.02,
                                   .decay = 0.015,
                                   .highPass = 6000.0};
        const std::pair<const std::string *, const Note *> drums[] = {
            {&_desc.kick, &kKick}, {&_desc.snare, &kSnare}, {&_desc.hat, &kHat}};
        const double step = _beat / 4.0;
        for (int s = 0; s < kStepsPerBarDrums; ++s) {
            const std::size_t index = bar * kStepsPerBarDrums + static_cast<std::size_t>(s);
            const double start = BarStart(bar) + s * step;
            for (const auto &[pattern, shape] : drums) {
                if (!Hit(*pattern, index))
                    continue;
                Note note = *shape;
                note.start = start;
                note.level = _desc.drumVolume * shape->level;
                _loop.Add(note);
            }
        }
    }

    static bool Hit(const std::string &pattern, std::size_t index) {
        return !pattern.empty() && pattern[index % pattern.size()] == 'x';
    }

    void Lead() {
        if (_desc.lead.empty())
            return;
        const double step = _beat / 2.0;
        const std::size_t steps = _desc.chords.size() * kStepsPerBarBass;
        for (std::size_t s = 0; s < steps; ++s) {
            const char kind = _desc.lead[s % _desc.lead.size()];
            // Other characters start no note. The '-' steps end up here too, being already counted
            // into the note before them.
            if (kind < '1' || kind > '9')
                continue;
            // "3--" gives held = 3, a note of 2.85 steps. The count reads on past the end of the
            // pattern, and held < steps stops it at one loop's length.
            std::size_t held = 1;
            while (held < steps && _desc.lead[(s + held) % _desc.lead.size()] == '-')
                ++held;
            Note note;
            note.start = static_cast<double>(s) * step;
            note.length = static_cast<double>(held) * step * 0.95;
            note.startFrequency = note.endFrequency = Frequency(Pitch(kind - '1', _desc.root + 24));
            note.wave = _desc.leadWave;
            note.level = _desc.leadVolume * 0.6;
            note.attack = 0.01;
            note.release = std::min(0.12, note.length * 0.5);
            note.lowPass = 3000.0;
            _loop.Add(note);
        }
    }

    const MusicDesc &_desc;
    Loop &_loop;
    double _beat;
    const int *_scale;
};

} // namespace

std::vector<int16_t> SynthesizeMusic(const MusicDesc &desc, int sampleRate) {
    if (sampleRate < 1 || sampleRate > kMaxSampleRate || !Validate(desc))
        return {};
    const auto frames = static_cast<std::size_t>(std::lround(LoopSeconds(desc) * sampleRate));
    // Add takes remainders by the frame count, so a loop that rounds to no samples must stop here.
    if (frames == 0)
        return {};
    Loop loop(frames, sampleRate);
    Score(desc, loop).Write();
    return loop.Finish(desc.volume);
}

} // namespace platform
