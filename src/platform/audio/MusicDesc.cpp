/*
 * Checks a music description field by field and works out how long its loop lasts. Validate
 * returns the first fault it meets as an Error that names the field, and success only when every
 * check has passed. LoopSeconds checks nothing itself and divides by the tempo, so it needs a
 * description that Validate has accepted.
 */
#include "platform/audio/MusicDesc.h"

#include <cstdio>
#include <string_view>

namespace platform {
namespace {

constexpr std::size_t kMaxBars = 16;
constexpr std::size_t kMaxPattern = 256;

std::string Number(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

Result<void> CheckRange(const char *field, double value, double low, double high) {
    // Asked as "inside the range" so that NaN, which fails both comparisons, is refused too.
    if (value >= low && value <= high)
        return Success();
    return Error{std::string(field) + ": must be between " + Number(low) + " and " + Number(high) + ", got " +
                 Number(value)};
}

// An empty pattern passes, which is how a part such as the default lead is left out.
Result<void> CheckPattern(const char *field, const std::string &pattern, std::string_view allowed) {
    if (pattern.size() > kMaxPattern)
        return Error{std::string(field) + ": at most " + std::to_string(kMaxPattern) + " steps, got " +
                     std::to_string(pattern.size())};
    for (const char step : pattern)
        if (allowed.find(step) == std::string_view::npos)
            return Error{std::string(field) + ": unknown step '" + std::string(1, step) + "' (use any of \"" +
                         std::string(allowed) + "\")"};
    return Success();
}

} // namespace

Result<void> Validate(const MusicDesc &desc) {
    // Compares the numbers behind the enum, so a value cast from a bad number is caught as well.
    for (const Wave wave : {desc.bassWave, desc.padWave, desc.leadWave})
        if (static_cast<int>(wave) < static_cast<int>(Wave::Sine) ||
            static_cast<int>(wave) > static_cast<int>(Wave::Noise))
            return Error{"wave: unknown wave " + std::to_string(static_cast<int>(wave))};
    if (desc.scale != MusicScale::Major && desc.scale != MusicScale::Minor)
        return Error{"scale: unknown scale " + std::to_string(static_cast<int>(desc.scale)) + " (major or minor)"};
    if (auto r = CheckRange("tempo", desc.tempo, 40, 240); !r)
        return r;
    if (auto r = CheckRange("root", desc.root, 24, 72); !r)
        return r;
    if (desc.chords.empty() || desc.chords.size() > kMaxBars)
        return Error{"chords: must hold 1 to " + std::to_string(kMaxBars) + " bars, got " +
                     std::to_string(desc.chords.size())};
    for (const int degree : desc.chords)
        if (degree < 1 || degree > 7)
            return Error{"chords: a degree of the scale is 1 to 7, got " + std::to_string(degree)};
    // The five patterns are all checked first, then the first fault in this order is returned: a
    // bad bass hides a bad lead.
    const Result<void> patterns[] = {
        CheckPattern("bass", desc.bass, "xo5."), CheckPattern("lead", desc.lead, "123456789-."),
        CheckPattern("kick", desc.kick, "x."),   CheckPattern("snare", desc.snare, "x."),
        CheckPattern("hat", desc.hat, "x."),
    };
    for (const Result<void> &pattern : patterns)
        if (!pattern)
            return pattern;
    const struct {
        const char *field;
        float value;
    } shares[] = {{"bassVolume", desc.bassVolume},
                  {"padVolume", desc.padVolume},
                  {"leadVolume", desc.leadVolume},
                  {"drumVolume", desc.drumVolume},
                  {"volume", desc.volume}};
    for (const auto &share : shares)
        if (auto r = CheckRange(share.field, share.value, 0, 1); !r)
            return r;
    return Success();
}

double LoopSeconds(const MusicDesc &desc) {
    // Bars times four beats times 60 over the tempo: the default four chords at 100 beats a minute
    // last 9.6 seconds.
    return static_cast<double>(desc.chords.size()) * 4.0 * 60.0 / static_cast<double>(desc.tempo);
}

} // namespace platform
