#include "platform/audio/SoundLibrary.h"

#include "platform/content/Json.h"

#include <cmath>
#include <limits>

namespace platform {
namespace {

struct Word {
    const char *text;
    int value;
};

constexpr Word kWaves[] = {{"sine", static_cast<int>(Wave::Sine)},
                           {"square", static_cast<int>(Wave::Square)},
                           {"triangle", static_cast<int>(Wave::Triangle)},
                           {"saw", static_cast<int>(Wave::Saw)},
                           {"noise", static_cast<int>(Wave::Noise)}};
constexpr Word kSweeps[] = {{"exponential", static_cast<int>(Sweep::Exponential)},
                            {"linear", static_cast<int>(Sweep::Linear)}};

template <std::size_t N> Result<int> ReadWord(const Json &value, const Word (&words)[N]) {
    std::string choices;
    for (const Word &w : words)
        choices += std::string(choices.empty() ? "" : ", ") + w.text;
    if (value.IsString())
        for (const Word &w : words)
            if (value.AsString() == w.text)
                return w.value;
    return Error{"expected one of " + choices + ", got " + value.Describe()};
}

Result<float> ReadFloat(const Json &value) {
    if (value.IsNumber()) {
        const double d = value.AsDouble();
        if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max())
            return static_cast<float>(d);
    }
    return Error{"expected a number, got " + value.Describe()};
}

Result<int> ReadInt(const Json &value) {
    if (const std::optional<int> whole = value.AsInt())
        return *whole;
    return Error{"expected a whole number, got " + value.Describe()};
}

Result<void> ReadField(SoundDesc &desc, const std::string &key, const Json &value) {
    struct FloatField {
        const char *name;
        float SoundDesc::*member;
    };
    static constexpr FloatField kFloats[] = {{"startFrequency", &SoundDesc::startFrequency},
                                             {"endFrequency", &SoundDesc::endFrequency},
                                             {"duration", &SoundDesc::duration},
                                             {"attack", &SoundDesc::attack},
                                             {"decay", &SoundDesc::decay},
                                             {"sustain", &SoundDesc::sustain},
                                             {"release", &SoundDesc::release},
                                             {"volume", &SoundDesc::volume},
                                             {"noiseMix", &SoundDesc::noiseMix},
                                             {"vibratoDepth", &SoundDesc::vibratoDepth},
                                             {"vibratoRate", &SoundDesc::vibratoRate},
                                             {"arpeggioSemitones", &SoundDesc::arpeggioSemitones},
                                             {"minInterval", &SoundDesc::minInterval}};
    for (const FloatField &field : kFloats) {
        if (key != field.name)
            continue;
        Result<float> number = ReadFloat(value);
        if (!number)
            return number.Fault();
        desc.*field.member = number.Value();
        return Success();
    }
    if (key == "arpeggioSteps") {
        Result<int> steps = ReadInt(value);
        if (!steps)
            return steps.Fault();
        desc.arpeggioSteps = steps.Value();
        return Success();
    }
    if (key == "wave" || key == "sweep") {
        Result<int> word = key == "wave" ? ReadWord(value, kWaves) : ReadWord(value, kSweeps);
        if (!word)
            return word.Fault();
        if (key == "wave")
            desc.wave = static_cast<Wave>(word.Value());
        else
            desc.sweep = static_cast<Sweep>(word.Value());
        return Success();
    }
    std::string known = "wave, sweep, arpeggioSteps";
    for (const FloatField &field : kFloats)
        known += std::string(", ") + field.name;
    return Error{"unknown field (known: " + known + ")"};
}

} // namespace

Result<SoundList> ParseSoundLibrary(std::string_view file, std::string_view text) {
    const std::string where(file);
    Result<Json> parsed = ParseJson(file, text);
    if (!parsed)
        return parsed.Fault();
    const Json &root = *parsed;
    if (!root.IsObject())
        return Error{where + ": expected an object of sounds by name"};
    SoundList sounds;
    sounds.reserve(root.Size());
    for (const auto &[name, entry] : root.Members()) {
        if (!entry.IsObject())
            return Error{where + ": " + name + ": expected an object of sound fields"};
        SoundDesc desc;
        for (const auto &[key, value] : entry.Members()) {
            Result<void> read = ReadField(desc, key, value);
            if (!read)
                return Error{where + ": " + name + "." + key + ": " + read.Fault().message};
        }
        // Validate names the field first: "duration: must be ...".
        Result<void> valid = Validate(desc);
        if (!valid)
            return Error{where + ": " + name + "." + valid.Fault().message};
        sounds.emplace_back(name, desc);
    }
    return sounds;
}

Result<void> LoadSoundLibrary(const ContentLibrary &content, Audio &audio) {
    constexpr std::string_view kFile = "sounds.json";
    Result<std::string> text = content.ReadFile(kFile);
    if (!text)
        return text.Fault();
    Result<SoundList> sounds = ParseSoundLibrary(kFile, text.Value());
    if (!sounds)
        return sounds.Fault();
    for (auto &[name, desc] : sounds.Value())
        audio.AddClip(std::move(name), desc);
    return Success();
}

} // namespace platform
