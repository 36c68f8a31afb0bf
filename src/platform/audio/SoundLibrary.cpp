/*
 * Turns the text of sounds.json into checked descriptions and hands them to the audio.
 * LoadSoundLibrary gets its entries from ReadSoundLibrary, which passes the file's text to
 * ParseSoundLibrary; there each entry is sorted by its kind, filled key by key over a default
 * description, then validated. The first fault ends the work: the field readers say what they
 * expected, and the parser puts file, sound and key in front. Nothing reaches the audio until the
 * whole file has passed.
 */
#include "platform/audio/SoundLibrary.h"

#include "platform/content/Json.h"

#include <cmath>
#include <limits>

namespace platform {
namespace {

// One table row: a word as written in the JSON and its enum value, held as int so that one
// ReadWord serves all three enums.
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
constexpr Word kScales[] = {{"major", static_cast<int>(MusicScale::Major)},
                            {"minor", static_cast<int>(MusicScale::Minor)}};

// Matches the string exactly, so "Sine" is refused where "sine" is taken. A value that isn't a
// string falls through to the same error, which lists the words in table order, as in "expected
// one of exponential, linear, got ...".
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
        // The size test must come before the cast, since converting a double beyond float's range
        // is undefined: 1e39 is refused here, as float ends near 3.4e38. The limits of the field
        // itself are left to Validate.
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

// Sets one field of an effect from its key. Floats go through a table of member pointers, the rest
// by hand. A key that matches nothing is an error, so a misspelt name can't quietly leave a
// default in place.
Result<void> ReadField(SoundDesc &desc, const std::string &key, const Json &value) {
    struct FloatField {
        const char *name;
        float SoundDesc::*member;
    };
    // A new float in SoundDesc needs a row here before content can set it; the error's list of
    // known fields then includes it too.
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
        // The tables differ in length and so in type, hence one call for each.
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

// The music counterpart of ReadField, with further tables for strings and waves. On a fault desc
// may be left half filled, as when the third chord isn't a whole number; ParseSoundLibrary then
// returns and drops it.
Result<void> ReadMusicField(MusicDesc &desc, const std::string &key, const Json &value) {
    struct FloatField {
        const char *name;
        float MusicDesc::*member;
    };
    static constexpr FloatField kFloats[] = {
        {"tempo", &MusicDesc::tempo},           {"bassVolume", &MusicDesc::bassVolume},
        {"padVolume", &MusicDesc::padVolume},   {"leadVolume", &MusicDesc::leadVolume},
        {"drumVolume", &MusicDesc::drumVolume}, {"volume", &MusicDesc::volume}};
    struct TextField {
        const char *name;
        std::string MusicDesc::*member;
    };
    static constexpr TextField kTexts[] = {{"bass", &MusicDesc::bass},
                                           {"lead", &MusicDesc::lead},
                                           {"kick", &MusicDesc::kick},
                                           {"snare", &MusicDesc::snare},
                                           {"hat", &MusicDesc::hat}};
    struct WaveField {
        const char *name;
        Wave MusicDesc::*member;
    };
    static constexpr WaveField kWaveFields[] = {
        {"bassWave", &MusicDesc::bassWave}, {"padWave", &MusicDesc::padWave}, {"leadWave", &MusicDesc::leadWave}};
    for (const FloatField &field : kFloats)
        if (key == field.name) {
            Result<float> number = ReadFloat(value);
            if (!number)
                return number.Fault();
            desc.*field.member = number.Value();
            return Success();
        }
    for (const TextField &field : kTexts)
        if (key == field.name) {
            // Only the type is checked here; the text is stored as written, and the description is
            // validated once all its keys are read.
            if (!value.IsString())
                return Error{"expected a pattern string, got " + value.Describe()};
            desc.*field.member = value.AsString();
            return Success();
        }
    for (const WaveField &field : kWaveFields)
        if (key == field.name) {
            Result<int> word = ReadWord(value, kWaves);
            if (!word)
                return word.Fault();
            desc.*field.member = static_cast<Wave>(word.Value());
            return Success();
        }
    if (key == "root") {
        Result<int> root = ReadInt(value);
        if (!root)
            return root.Fault();
        desc.root = root.Value();
        return Success();
    }
    if (key == "scale") {
        Result<int> word = ReadWord(value, kScales);
        if (!word)
            return word.Fault();
        desc.scale = static_cast<MusicScale>(word.Value());
        return Success();
    }
    if (key == "chords") {
        if (!value.IsArray())
            return Error{"expected an array of degrees, got " + value.Describe()};
        // Clearing first makes the array replace any chords already in desc rather than extend
        // them: [1, 5, 6, 4] leaves exactly four. An empty array is accepted at this point and
        // leaves none.
        desc.chords.clear();
        for (const Json &degree : value) {
            Result<int> whole = ReadInt(degree);
            if (!whole)
                return whole.Fault();
            desc.chords.push_back(whole.Value());
        }
        return Success();
    }
    // IsMusic has already read this key; it is accepted here so that it doesn't count as an
    // unknown field.
    if (key == "kind")
        return Success();
    std::string known = "kind, root, scale, chords";
    for (const FloatField &field : kFloats)
        known += std::string(", ") + field.name;
    for (const TextField &field : kTexts)
        known += std::string(", ") + field.name;
    for (const WaveField &field : kWaveFields)
        known += std::string(", ") + field.name;
    return Error{"unknown field (known: " + known + ")"};
}

// "effect" when the entry does not say.
Result<bool> IsMusic(const Json &entry) {
    const Json *kind = entry.Find("kind");
    if (!kind)
        return false;
    // Any other word, or a value that isn't a string, is an error rather than an effect, so a typo
    // such as "musc" is pointed out.
    if (kind->IsString() && (kind->AsString() == "music" || kind->AsString() == "effect"))
        return kind->AsString() == "music";
    return Error{"expected one of effect, music, got " + kind->Describe()};
}

} // namespace

// Fills the two lists in the order Members() yields the entries. Each entry starts from a fresh
// description, so no field carries over from one sound to the next. A "shot" whose duration is the
// string "long" ends the parse with "sounds.json: shot.duration: expected a number, got ...".
Result<SoundLibraryEntries> ParseSoundLibrary(std::string_view file, std::string_view text) {
    const std::string where(file);
    Result<Json> parsed = ParseJson(file, text);
    if (!parsed)
        return parsed.Fault();
    // Refers into parsed, which must stay alive while the loop reads the entries.
    const Json &root = *parsed;
    if (!root.IsObject())
        return Error{where + ": expected an object of sounds by name"};
    SoundLibraryEntries entries;
    for (const auto &[name, entry] : root.Members()) {
        if (!entry.IsObject())
            return Error{where + ": " + name + ": expected an object of sound fields"};
        Result<bool> music = IsMusic(entry);
        if (!music)
            return Error{where + ": " + name + ".kind: " + music.Fault().message};
        if (music.Value()) {
            MusicDesc desc;
            for (const auto &[key, value] : entry.Members())
                if (Result<void> read = ReadMusicField(desc, key, value); !read)
                    return Error{where + ": " + name + "." + key + ": " + read.Fault().message};
            if (Result<void> valid = Validate(desc); !valid)
                return Error{where + ": " + name + "." + valid.Fault().message};
            entries.music.emplace_back(name, std::move(desc));
            continue;
        }
        SoundDesc desc;
        for (const auto &[key, value] : entry.Members()) {
            // ReadField doesn't know this key and would refuse an effect that spells out its kind.
            if (key == "kind")
                continue;
            Result<void> read = ReadField(desc, key, value);
            if (!read)
                return Error{where + ": " + name + "." + key + ": " + read.Fault().message};
        }
        // Validate names the field first: "duration: must be ...".
        Result<void> valid = Validate(desc);
        if (!valid)
            return Error{where + ": " + name + "." + valid.Fault().message};
        entries.effects.emplace_back(name, desc);
    }
    return entries;
}

Result<SoundLibraryEntries> ReadSoundLibrary(const ContentLibrary &content) {
    constexpr std::string_view kFile = "sounds.json";
    Result<std::string> text = content.ReadFile(kFile);
    if (!text)
        return text.Fault();
    return ParseSoundLibrary(kFile, text.Value());
}

Result<void> LoadSoundLibrary(const ContentLibrary &content, Audio &audio) {
    Result<SoundLibraryEntries> entries = ReadSoundLibrary(content);
    if (!entries)
        return entries.Fault();
    // Reached only once every entry has been read and validated. The names are moved out, so
    // entries must not be read for them afterwards.
    for (auto &[name, desc] : entries.Value().effects)
        audio.AddClip(std::move(name), desc);
    for (auto &[name, desc] : entries.Value().music)
        audio.AddMusic(std::move(name), desc);
    return Success();
}

} // namespace platform
