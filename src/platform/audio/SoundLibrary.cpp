#include "platform/audio/SoundLibrary.h"

#include "platform/content/JsonSyntax.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace platform {
namespace {

using Json = nlohmann::ordered_json;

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
    if (value.is_string())
        for (const Word &w : words)
            if (value.get_ref<const std::string &>() == w.text)
                return w.value;
    return Error{"expected one of " + choices + ", got " + value.dump()};
}

Result<float> ReadFloat(const Json &value) {
    if (value.is_number()) {
        const double d = value.get<double>();
        if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max())
            return static_cast<float>(d);
    }
    return Error{"expected a number, got " + value.dump()};
}

Result<int> ReadInt(const Json &value) {
    if (value.is_number_integer()) {
        const auto i = value.get<std::int64_t>();
        if (i >= std::numeric_limits<int>::min() && i <= std::numeric_limits<int>::max())
            return static_cast<int>(i);
    }
    return Error{"expected a whole number, got " + value.dump()};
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
                                             {"arpeggioSemitones", &SoundDesc::arpeggioSemitones}};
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
    const Json root = Json::parse(text.begin(), text.end(), nullptr, false, true);
    if (root.is_discarded())
        return Error{where + ": " + JsonSyntaxError(text)};
    if (!root.is_object())
        return Error{where + ": expected an object of sounds by name"};
    SoundList sounds;
    sounds.reserve(root.size());
    for (const auto &[name, entry] : root.items()) {
        if (!entry.is_object())
            return Error{where + ": " + name + ": expected an object of sound fields"};
        SoundDesc desc;
        for (const auto &[key, value] : entry.items()) {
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
