/*
 * Loads animation definitions by name and keeps each outcome, parsed or failed, in one
 * process-wide map. LoadAnimationDefinition looks the name up first, and only a miss reads and
 * parses the file; the stored entry then answers that call and later ones. A changed file
 * therefore stays unseen until ForgetAnimationDefinitions drops the library's entries. Definitions
 * already handed out survive that, since their holders share ownership.
 */
#include "platform/animation/AnimationLibrary.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

namespace platform {
namespace {

struct Entry {
    // Null marks a failed load; fault then holds the message that every later request gets back.
    std::shared_ptr<const AnimationDefinition> definition;
    std::string fault;
};

// Keyed by the library's address and folder: a library made later at the same address reads the same folder.
struct Key {
    const ContentLibrary *content;
    std::string folder;
    std::string name;
};

// A lookup is made of views, so that finding a definition already parsed (every spawn) builds no string.
struct KeyView {
    const ContentLibrary *content;
    std::string_view folder;
    std::string_view name;
};

struct KeyOrder {
    using is_transparent = void;
    static KeyView View(const Key &key) { return {key.content, key.folder, key.name}; }
    static KeyView View(const KeyView &key) { return key; }
    template <typename A, typename B> bool operator()(const A &a, const B &b) const {
        const KeyView x = View(a);
        const KeyView y = View(b);
        // std::less gives unrelated pointers a total order, which the built-in < does not promise.
        if (x.content != y.content)
            return std::less<const ContentLibrary *>{}(x.content, y.content);
        return std::tie(x.folder, x.name) < std::tie(y.folder, y.name);
    }
};

std::map<Key, Entry, KeyOrder> &Cache() {
    static std::map<Key, Entry, KeyOrder> cache;
    return cache;
}

} // namespace

Result<std::shared_ptr<const AnimationDefinition>> LoadAnimationDefinition(const ContentLibrary &content,
                                                                           std::string_view name) {
    auto found = Cache().find(KeyView{&content, content.Folder(), name});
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
        // Failures are stored as well. The key copies folder and name, because the views used for
        // the lookup need not outlive this call.
        found = Cache().emplace(Key{&content, content.Folder(), std::string(name)}, std::move(entry)).first;
    }
    if (!found->second.definition)
        return Error{found->second.fault};
    return found->second.definition;
}

void ForgetAnimationDefinitions(const ContentLibrary &content) {
    // erase returns the iterator after the removed entry, so the walk never steps on from an
    // erased one.
    for (auto it = Cache().begin(); it != Cache().end();)
        it = it->first.content == &content ? Cache().erase(it) : std::next(it);
}

} // namespace platform
