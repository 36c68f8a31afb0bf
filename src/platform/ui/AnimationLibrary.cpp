/*
 * Turns an animation name into a shared, parsed definition and remembers each outcome, failures
 * included, in one map for the whole process. A first request reads and parses the JSON file
 * through the content library; later requests for the same library, folder and name are answered
 * from the map. An outcome stays until the library's entries are forgotten, so an edited or newly
 * added file goes unnoticed before then.
 */
#include "platform/ui/AnimationLibrary.h"

#include <map>
#include <string>
#include <tuple>

namespace platform {
namespace {

// A null definition marks a load that failed; fault then holds the message handed to every later
// caller.
struct Entry {
    std::shared_ptr<const AnimationDefinition> definition;
    std::string fault;
};

// Keyed by the library's address and folder: a library made later at the same address reads the same folder.
using Key = std::tuple<const ContentLibrary *, std::string, std::string>;

std::map<Key, Entry> &Cache() {
    static std::map<Key, Entry> cache;
    return cache;
}

} // namespace

Result<std::shared_ptr<const AnimationDefinition>> LoadAnimationDefinition(const ContentLibrary &content,
                                                                           std::string_view name) {
    Key key{&content, content.Folder(), std::string(name)};
    auto found = Cache().find(key);
    if (found == Cache().end()) {
        const std::string file = "animation/" + std::string(name) + ".json";
        Entry entry;
        Result<std::string> text = content.ReadFile(file);
        if (!text) {
            entry.fault = text.Fault().message;
        } else {
            Result<std::shared_ptr<const AnimationDefinition>> parsed = ParseAnimationDefinition(file, text.Value());
            if (parsed)
                entry.definition = parsed.Value();
            else
                entry.fault = parsed.Fault().message;
        }
        // The key is moved only here, after the lookup that needed it.
        found = Cache().emplace(std::move(key), std::move(entry)).first;
    }
    if (!found->second.definition)
        return Error{found->second.fault};
    return found->second.definition;
}

void ForgetAnimationDefinitions(const ContentLibrary &content) {
    // Erasing returns the next iterator, since the erased one may not be advanced. Definitions
    // already handed out live on through their shared pointers.
    for (auto it = Cache().begin(); it != Cache().end();)
        it = std::get<0>(it->first) == &content ? Cache().erase(it) : std::next(it);
}

} // namespace platform
