/*
 * Turns the JSON text of an animation definition into a checked AnimationDefinition, and answers
 * look-ups on the finished one. Reading goes top down, from the root through clips with their
 * channels to states with their transitions, and stops at the first fault; each level puts its own
 * place in front of the message, so the final text leads to the exact field. Names are resolved to
 * list indices on the way, so parameters and clips must be read before the states that mention
 * them. The finished definition is handed out as const, yet its look-ups still fill shared memory:
 * the names already warned about and one pose cache per clip.
 */
#include "platform/animation/AnimationDefinition.h"

#include "platform/content/Json.h"
#include "platform/core/Log.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace platform {
namespace {

// Linear search for the first equal name. The position found is what the definition stores in
// place of the name, so these lists must not be reordered once something has been resolved against
// them; -1 means not found.
int IndexOf(const std::vector<std::string> &names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return -1;
}

// Built by appending: GCC 12 at -O2 warns falsely (-Wrestrict) on a literal added in front of a temporary string.
std::string Quoted(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.append(1, '"').append(text).append(1, '"');
    return quoted;
}

// Puts an array position in front of a message: index 2 and "to: missing" give "[2]: to: missing",
// to which the caller adds the array's key.
std::string Indexed(std::size_t index, const std::string &message) {
    std::string text(1, '[');
    text.append(std::to_string(index)).append("]: ").append(message);
    return text;
}

std::string List(const std::vector<std::string> &names) {
    // An empty list still needs a word, or a message would end in "(triggers: )".
    if (names.empty())
        return "none";
    std::string text;
    for (const std::string &name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}

// Refuses any key outside the known ones. Without this a misspelt optional field such as
// "amplitud" would be skipped and its default used silently. A new field must therefore be added
// to the caller's list as well as read.
Result<void> OnlyKeys(const Json &object, std::initializer_list<const char *> known) {
    for (const auto &[key, value] : object.Members()) {
        bool found = false;
        for (const char *k : known)
            found = found || key == k;
        if (!found) {
            std::string names;
            for (const char *k : known)
                names += std::string(names.empty() ? "" : ", ") + k;
            return Error{key + ": unknown field (known: " + names + ")"};
        }
    }
    return Success();
}

// Only an absent key gives the fallback; a key that is present with a wrong type or an unusable
// number is an error.
Result<float> ReadFloat(const Json &object, const char *key, float fallback) {
    const Json *it = object.Find(key);
    if (!it)
        return fallback;
    if (it->IsNumber()) {
        const double d = it->AsDouble();
        // Checked as a double before narrowing: 1e39 is finite as a double but beyond the largest
        // float, about 3.4e38, and converting it would be undefined.
        if (std::isfinite(d) && std::fabs(d) <= std::numeric_limits<float>::max())
            return static_cast<float>(d);
    }
    return Error{std::string(key) + ": expected a number, got " + it->Text()};
}

Result<bool> ReadBool(const Json &object, const char *key, bool fallback) {
    const Json *it = object.Find(key);
    if (!it)
        return fallback;
    if (!it->IsBool())
        return Error{std::string(key) + ": expected true or false, got " + it->Text()};
    return it->AsBool();
}

// "required" asks only that the key is there: an empty string passes. An absent optional string
// also comes back empty, so callers can't tell the two apart and treat both as not given.
Result<std::string> ReadString(const Json &object, const char *key, bool required) {
    const Json *it = object.Find(key);
    if (!it) {
        if (required)
            return Error{std::string(key) + ": missing"};
        return std::string();
    }
    if (!it->IsString())
        return Error{std::string(key) + ": expected a string, got " + it->Text()};
    return it->AsString();
}

// Takes an array of exactly three numbers, each within float range. A half-filled vector never
// gets out, since one bad element leads to the error below.
Result<Vec3> ReadVec3(const Json &object, const char *key, Vec3 fallback) {
    const Json *it = object.Find(key);
    if (!it)
        return fallback;
    Vec3 out;
    if (it->IsArray() && it->Size() == 3) {
        bool ok = true;
        for (int i = 0; i < 3; ++i) {
            const Json &n = (*it)[static_cast<std::size_t>(i)];
            // Once false, ok stays false, so the elements after a bad one are neither tested nor
            // stored.
            ok = ok && n.IsNumber() && std::isfinite(n.AsDouble()) &&
                 std::fabs(n.AsDouble()) <= std::numeric_limits<float>::max();
            if (ok)
                out[i] = static_cast<float>(n.AsDouble());
        }
        if (ok)
            return out;
    }
    return Error{std::string(key) + ": expected three numbers, got " + it->Text()};
}

// An absent key means no names. Empty and repeated names are refused, so each name stands for
// exactly one index.
Result<std::vector<std::string>> ReadNames(const Json &root, const char *key) {
    std::vector<std::string> names;
    const Json *it = root.Find(key);
    if (!it)
        return names;
    if (!it->IsArray())
        return Error{std::string(key) + ": expected an array of names"};
    for (const Json &name : *it) {
        if (!name.IsString() || name.AsString().empty())
            return Error{std::string(key) + ": expected non-empty names, got " + name.Describe()};
        if (IndexOf(names, name.AsString()) >= 0)
            return Error{std::string(key) + ": " + name.Describe() + " is listed twice"};
        names.push_back(name.AsString());
    }
    return names;
}

// One row per channel kind: its name in the file, the enum value, and the axis a channel gets when
// it gives none.
struct KindInfo {
    const char *name;
    AnimationChannelKind kind;
    Vec3 axis;
};

// The kind names are spelled out again in ReadChannel's error message, so a new row needs a change
// there too, and a case in NoteTarget.
constexpr KindInfo kKinds[] = {
    {"bob", AnimationChannelKind::Bob, {0, 1, 0}},   {"swing", AnimationChannelKind::Swing, {1, 0, 0}},
    {"spin", AnimationChannelKind::Spin, {0, 1, 0}}, {"squash", AnimationChannelKind::Squash, {0, 1, 0}},
    {"tilt", AnimationChannelKind::Tilt, {1, 0, 0}}, {"move", AnimationChannelKind::Move, {0, 1, 0}}};

// Parsing is a sequence of steps that each may fail; this keeps each step one line.
#define GAME_TRY(var, expr)                                                                                            \
    auto var##Result = (expr);                                                                                         \
    if (!var##Result)                                                                                                  \
        return var##Result.Fault();                                                                                    \
    auto var = std::move(var##Result.Value())

// Reads one channel and, as a side effect, registers its path in the definition's targets. The
// channel keeps only the index of its part.
Result<AnimationChannel> ReadChannel(const Json &json, AnimationDefinition &definition) {
    if (!json.IsObject())
        return Error{"expected an object"};
    if (Result<void> keys = OnlyKeys(json, {"path", "kind", "axis", "offset", "amplitude", "frequency", "phase"});
        !keys)
        return keys.Fault();
    // Optional: a missing path reads as the empty one, which means the object itself.
    GAME_TRY(path, ReadString(json, "path", false));
    GAME_TRY(kindName, ReadString(json, "kind", true));
    const KindInfo *kind = nullptr;
    for (const KindInfo &k : kKinds)
        if (kindName == k.name)
            kind = &k;
    if (!kind)
        return Error{"kind: expected bob, swing, spin, squash, tilt or move, got " + Quoted(kindName)};
    AnimationChannel channel;
    channel.kind = kind->kind;
    GAME_TRY(axis, ReadVec3(json, "axis", kind->axis));
    // Must come before the normalize below, which would divide by a zero length and fill the axis
    // with NaN.
    if (glm::length(axis) < 1e-6f)
        return Error{"axis: must not be zero"};
    channel.axis = glm::normalize(axis);
    // For a scale the sign of the axis has no meaning, so (0, -1, 0) is made the same as (0, 1,
    // 0). The length stays 1.
    if (channel.kind == AnimationChannelKind::Squash)
        channel.axis = glm::abs(channel.axis);
    GAME_TRY(offset, ReadVec3(json, "offset", Vec3(0.0f)));
    GAME_TRY(amplitude, ReadFloat(json, "amplitude", 0.0f));
    GAME_TRY(frequency, ReadFloat(json, "frequency", 1.0f));
    GAME_TRY(phase, ReadFloat(json, "phase", 0.0f));
    channel.offset = offset;
    channel.amplitude = amplitude;
    channel.frequency = frequency;
    channel.phase = phase;
    // Targets are shared by all clips and numbered as they are first met: channels on "Body",
    // "Head" and "Body" again get 0, 1 and 0, even when they are in different clips.
    int target = IndexOf(definition.targets, path);
    if (target < 0) {
        target = static_cast<int>(definition.targets.size());
        definition.targets.push_back(path);
    }
    channel.target = target;
    return channel;
}

// Keeps one entry per part the clip animates, with flags for what its channels touch. A bob and a
// swing on the same part make one entry with position and rotation set; scale stays false. It has
// to run for every channel added to a clip, or the entry would miss something the clip moves.
void NoteTarget(AnimationClip &clip, const AnimationChannel &channel) {
    AnimationClipTarget *entry = nullptr;
    for (AnimationClipTarget &t : clip.targets)
        if (t.target == channel.target)
            entry = &t;
    if (!entry) {
        clip.targets.push_back({channel.target, false, false, false});
        // Taken after the push_back, which may move the vector's elements; the pointer is used
        // only until this call ends.
        entry = &clip.targets.back();
    }
    switch (channel.kind) {
    case AnimationChannelKind::Bob:
    case AnimationChannelKind::Move:
        entry->position = true;
        break;
    case AnimationChannelKind::Swing:
    case AnimationChannelKind::Spin:
    case AnimationChannelKind::Tilt:
        entry->rotation = true;
        break;
    case AnimationChannelKind::Squash:
        entry->scale = true;
        break;
    }
}

// Reads one clip and adds the paths it meets to the definition. A clip without channels is valid
// and animates nothing.
Result<AnimationClip> ReadClip(const std::string &name, const Json &json, AnimationDefinition &definition) {
    if (!json.IsObject())
        return Error{"expected an object"};
    if (Result<void> keys = OnlyKeys(json, {"duration", "loop", "channels"}); !keys)
        return keys.Fault();
    AnimationClip clip;
    clip.name = name;
    GAME_TRY(duration, ReadFloat(json, "duration", 1.0f));
    GAME_TRY(loop, ReadBool(json, "loop", true));
    // A looping clip needs a length to wrap around, a one-shot may be a fixed pose of length zero.
    // As loop defaults to true, a duration of 0 is accepted only together with "loop": false.
    if (duration < 0.0f || (loop && duration <= 0.0f))
        return Error{"duration: must be positive (zero is allowed only for a clip that does not loop)"};
    clip.duration = duration;
    clip.loop = loop;
    if (const Json *channels = json.Find("channels")) {
        if (!channels->IsArray())
            return Error{"channels: expected an array"};
        for (std::size_t i = 0; i < channels->Size(); ++i) {
            Result<AnimationChannel> channel = ReadChannel((*channels)[i], definition);
            if (!channel)
                return Error{"channels[" + std::to_string(i) + "]." + channel.Fault().message};
            clip.channels.push_back(channel.Value());
            NoteTarget(clip, channel.Value());
        }
    }
    return clip;
}

// Resolves one transition to indices: the state it leads to, and the parameter it waits for. It
// needs the definition's bools and triggers and the full list of state names, but not the states
// themselves, which are still being read.
Result<AnimationTransition> ReadTransition(const Json &json, const AnimationDefinition &definition,
                                           const std::vector<std::string> &stateNames) {
    if (!json.IsObject())
        return Error{"expected an object"};
    if (Result<void> keys = OnlyKeys(json, {"to", "trigger", "bool", "value"}); !keys)
        return keys.Fault();
    GAME_TRY(to, ReadString(json, "to", true));
    AnimationTransition transition;
    transition.to = IndexOf(stateNames, to);
    if (transition.to < 0)
        return Error{"to: unknown state " + Quoted(to) + " (states: " + List(stateNames) + ")"};
    const bool byTrigger = json.Contains("trigger");
    // Equal means both keys are there or neither is; a transition has exactly one condition.
    if (byTrigger == json.Contains("bool"))
        return Error{"needs either \"trigger\" or \"bool\""};
    if (byTrigger) {
        if (json.Contains("value"))
            return Error{"value: only a bool transition has a value"};
        GAME_TRY(trigger, ReadString(json, "trigger", true));
        // The index counts within triggers here and within bools further down, so it can be read
        // only together with the condition.
        transition.parameter = definition.FindTrigger(trigger);
        if (transition.parameter < 0)
            return Error{"trigger: unknown trigger " + Quoted(trigger) + " (triggers: " + List(definition.triggers) +
                         ")"};
        transition.condition = AnimationCondition::Trigger;
        return transition;
    }
    GAME_TRY(name, ReadString(json, "bool", true));
    GAME_TRY(value, ReadBool(json, "value", true));
    transition.parameter = definition.FindBool(name);
    if (transition.parameter < 0)
        return Error{"bool: unknown bool " + Quoted(name) + " (bools: " + List(definition.bools) + ")"};
    // The wanted value is folded into the condition, so no separate field carries it; leaving
    // "value" out waits for true.
    transition.condition = value ? AnimationCondition::BoolTrue : AnimationCondition::BoolFalse;
    return transition;
}

// Used for a state's own transitions and for anyState, keeping the order of the file.
Result<std::vector<AnimationTransition>> ReadTransitions(const Json &json, const AnimationDefinition &definition,
                                                         const std::vector<std::string> &stateNames) {
    std::vector<AnimationTransition> transitions;
    // Messages from here start with ":" or "[", because the caller puts its key straight in front:
    // "transitions" becomes "transitions: expected an array" or "transitions[0]: to: missing".
    if (!json.IsArray())
        return Error{": expected an array"};
    for (std::size_t i = 0; i < json.Size(); ++i) {
        Result<AnimationTransition> t = ReadTransition(json[i], definition, stateNames);
        if (!t)
            return Error{Indexed(i, t.Fault().message)};
        transitions.push_back(t.Value());
    }
    return transitions;
}

Result<AnimationState> ReadState(const std::string &name, const Json &json, const AnimationDefinition &definition,
                                 const std::vector<std::string> &stateNames) {
    if (!json.IsObject())
        return Error{"expected an object"};
    if (Result<void> keys = OnlyKeys(json, {"clip", "next", "transitions"}); !keys)
        return keys.Fault();
    AnimationState state;
    state.name = name;
    GAME_TRY(clip, ReadString(json, "clip", false));
    // No clip is allowed: the state then keeps the index AnimationState starts with. The check
    // after the loop relies on that start value being negative.
    if (!clip.empty()) {
        for (std::size_t i = 0; i < definition.clips.size(); ++i)
            if (definition.clips[i].name == clip)
                state.clip = static_cast<int>(i);
        if (state.clip < 0)
            return Error{"clip: unknown clip " + Quoted(clip)};
    }
    GAME_TRY(next, ReadString(json, "next", false));
    if (!next.empty()) {
        state.next = IndexOf(stateNames, next);
        if (state.next < 0)
            return Error{"next: unknown state " + Quoted(next) + " (states: " + List(stateNames) + ")"};
    }
    if (const Json *transitions = json.Find("transitions")) {
        Result<std::vector<AnimationTransition>> list = ReadTransitions(*transitions, definition, stateNames);
        if (!list)
            return Error{"transitions" + list.Fault().message};
        state.transitions = std::move(list.Value());
    }
    return state;
}

// Fills the definition in the order its parts depend on each other. On a fault it leaves the
// definition half filled, so the caller must drop it.
Result<void> ReadDefinition(const Json &root, AnimationDefinition &definition) {
    if (!root.IsObject())
        return Error{"expected an object"};
    if (Result<void> keys = OnlyKeys(root, {"bools", "triggers", "default", "clips", "states", "anyState"}); !keys)
        return keys;
    GAME_TRY(bools, ReadNames(root, "bools"));
    GAME_TRY(triggers, ReadNames(root, "triggers"));
    // Bools and triggers are searched in separate lists, so a name in both would go unnoticed
    // later and mean two different parameters.
    for (const std::string &trigger : triggers)
        if (IndexOf(bools, trigger) >= 0)
            return Error{"triggers: " + Quoted(trigger) + " is also a bool"};
    definition.bools = std::move(bools);
    definition.triggers = std::move(triggers);

    if (const Json *clips = root.Find("clips")) {
        if (!clips->IsObject())
            return Error{"clips: expected an object of clips by name"};
        for (const auto &[name, json] : clips->Members()) {
            Result<AnimationClip> clip = ReadClip(name, json, definition);
            if (!clip)
                return Error{"clip " + Quoted(name) + ": " + clip.Fault().message};
            definition.clips.push_back(std::move(clip.Value()));
        }
    }

    const Json *states = root.Find("states");
    if (!states || !states->IsObject() || states->Empty())
        return Error{"states: expected an object of at least one state by name"};
    // All names are gathered before any state is read, so a state can lead to one further down the
    // file. Both loops walk the same members in the same order, which makes an index into
    // stateNames also the index into definition.states.
    std::vector<std::string> stateNames;
    for (const auto &[name, json] : states->Members())
        stateNames.push_back(name);
    for (const auto &[name, json] : states->Members()) {
        Result<AnimationState> state = ReadState(name, json, definition, stateNames);
        if (!state)
            return Error{"state " + Quoted(name) + ": " + state.Fault().message};
        definition.states.push_back(std::move(state.Value()));
    }

    GAME_TRY(defaultName, ReadString(root, "default", true));
    definition.defaultState = IndexOf(stateNames, defaultName);
    if (definition.defaultState < 0)
        return Error{"default: unknown state " + Quoted(defaultName) + " (states: " + List(stateNames) + ")"};

    if (const Json *any = root.Find("anyState")) {
        Result<std::vector<AnimationTransition>> list = ReadTransitions(*any, definition, stateNames);
        if (!list)
            return Error{"anyState" + list.Fault().message};
        definition.anyState = std::move(list.Value());
    }
    return Success();
}

#undef GAME_TRY

} // namespace

int AnimationDefinition::FindBool(std::string_view name) const {
    return IndexOf(bools, name);
}
int AnimationDefinition::FindTrigger(std::string_view name) const {
    return IndexOf(triggers, name);
}

// Returns the same index that transitions, next and defaultState hold, or -1 for an unknown name.
int AnimationDefinition::FindState(std::string_view name) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name)
            return static_cast<int>(i);
    return -1;
}

// Only the name is remembered, not the kind: a name asked for first as a bool and then as a
// trigger is logged once. The memory belongs to the definition, so all controllers sharing it
// share the one warning.
void AnimationDefinition::ReportUnknownParameter(std::string_view name, const char *kind) const {
    // Looked up by view first: the game may ask for the same unknown name every frame.
    if (_unknownParameters.find(name) != _unknownParameters.end())
        return;
    _unknownParameters.emplace(name);
    Log::Warning("animation", file + ": no " + kind + " parameter " + Quoted(name) + " (bools: " + List(bools) +
                                  "; triggers: " + List(triggers) + ")");
}

// The key decides, not the text: a second text under the same key is dropped. These keys are kept
// apart from the unknown parameter names.
void AnimationDefinition::WarnOnce(std::string_view key, std::string_view text) const {
    if (_warned.find(key) != _warned.end())
        return;
    _warned.emplace(key);
    Log::Warning("animation", text);
}

// Makes the caches on first use, one per clip. Later calls leave the vector alone as long as the
// number of clips stays the same; a resize could move the caches and leave earlier references
// dangling.
ClipPoseCache &AnimationDefinition::CacheOf(int clip) const {
    if (_poseCaches.size() != clips.size())
        _poseCaches.resize(clips.size());
    return _poseCaches[static_cast<std::size_t>(clip)];
}

// The clip must be a real index: nothing is checked here, and -1 would turn into a huge position
// in the vector.
const AnimationPose *AnimationDefinition::ClipOffsets(int clip, float t) const {
    return CacheOf(clip).Offsets(clips[static_cast<std::size_t>(clip)], t);
}

const AnimationPose *AnimationDefinition::ClipPoses(int clip, float t, int restSet) const {
    // The rest sets lie one after another in a single array, each with one pose per target: with 3
    // targets, set 2 starts at pose 6. The -1 of a controller that matches no set must not get
    // here.
    const AnimationPose *rest = _restSets.data() + static_cast<std::size_t>(restSet) * targets.size();
    return CacheOf(clip).Poses(clips[static_cast<std::size_t>(clip)], t, restSet, rest);
}

// Gives either a complete definition or an error, never a partly read one. A fault inside the
// content reads, for example, as the file name followed by: state "idle": transitions[0]: to:
// missing.
Result<std::shared_ptr<const AnimationDefinition>> ParseAnimationDefinition(std::string_view file,
                                                                            std::string_view text) {
    const std::string where(file);
    Result<Json> root = ParseJson(file, text);
    if (!root)
        return root.Fault();
    auto definition = std::make_shared<AnimationDefinition>();
    definition->file = where;
    Result<void> read = ReadDefinition(*root, *definition);
    if (!read)
        return Error{where + ": " + read.Fault().message};
    return std::shared_ptr<const AnimationDefinition>(std::move(definition));
}

} // namespace platform
