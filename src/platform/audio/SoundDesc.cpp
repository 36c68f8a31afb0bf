/*
 * Decides whether a sound description can be synthesised, stopping at the first fault. The two
 * enums are tested first, then each numeric field against its row of limits. Every message opens
 * with the field's name, so a caller can put the file and sound in front of it.
 */
#include "platform/audio/SoundDesc.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace platform {
namespace {

std::string Number(double value) {
    char text[32];
    // %g keeps six significant digits and drops trailing zeros, so 20000 prints as 20000 and 0.5
    // as 0.5.
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// NaN fails both comparisons, so it is caught by the range check and reported by name.
Result<void> CheckRange(const char *field, double value, double low, double high, const char *unit) {
    if (value >= low && value <= high)
        return Success();
    std::string message = std::string(field) + ": must be between " + Number(low) + " and " + Number(high);
    if (unit[0] != '\0')
        message += std::string(" ") + unit;
    message += ", got " + Number(value);
    return Error{message};
}

} // namespace

Result<void> Validate(const SoundDesc &desc) {
    // Compared as integers because a cast can put an undeclared number in the enum. The test
    // relies on Sine being the first value and Noise the last.
    const int wave = static_cast<int>(desc.wave);
    if (wave < static_cast<int>(Wave::Sine) || wave > static_cast<int>(Wave::Noise))
        return Error{"wave: unknown wave " + std::to_string(wave) + " (sine, square, triangle, saw or noise)"};
    if (desc.sweep != Sweep::Exponential && desc.sweep != Sweep::Linear)
        return Error{"sweep: unknown sweep " + std::to_string(static_cast<int>(desc.sweep)) +
                     " (exponential or linear)"};

    struct Check {
        const char *field;
        double value, low, high;
        const char *unit;
    };
    // Row order settles which fault is named when several fields are wrong. The lower limit on
    // startFrequency keeps the exponential sweep from dividing by zero, and the 10 s cap on
    // duration holds a clip to 3,840,000 samples at 384000 per second, the highest rate Synthesize
    // accepts.
    const Check checks[] = {
        {"startFrequency", desc.startFrequency, 1, 20000, "Hz"},
        {"endFrequency", desc.endFrequency, 1, 20000, "Hz"},
        {"duration", desc.duration, 0, 10, "s"},
        {"attack", desc.attack, 0, 10, "s"},
        {"decay", desc.decay, 0, 10, "s"},
        {"sustain", desc.sustain, 0, 1, ""},
        {"release", desc.release, 0, 10, "s"},
        {"volume", desc.volume, 0, 1, ""},
        {"noiseMix", desc.noiseMix, 0, 1, ""},
        {"vibratoDepth", desc.vibratoDepth, 0, 12, "semitones"},
        {"vibratoRate", desc.vibratoRate, 0, 50, "Hz"},
        {"arpeggioSteps", static_cast<double>(desc.arpeggioSteps), 1, 16, ""},
        {"arpeggioSemitones", desc.arpeggioSemitones, -24, 24, "semitones"},
        {"minInterval", desc.minInterval, 0, 10, "s"},
    };
    for (const Check &check : checks)
        if (auto result = CheckRange(check.field, check.value, check.low, check.high, check.unit); !result)
            return result;
    return Success();
}

} // namespace platform
