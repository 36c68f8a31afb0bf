/*
 * Stores materials in one growing list, where a material's position is its reference. Read parses
 * the whole text first, then handles one material at a time, replacing a known name or appending
 * through Add. Entries are never removed or moved to another index, so a reference once given out
 * stays valid.
 */
#include "platform/content/MaterialLibrary.h"

#include "platform/content/ContentValues.h"
#include "platform/content/Json.h"

#include <string>

namespace platform {

MaterialRef MaterialLibrary::Add(MaterialDesc desc) {
    _materials.push_back(std::move(desc));
    return MaterialRef{static_cast<int>(_materials.size()) - 1};
}

// The pointer leads into the vector, so it must not be kept across an Add or Read, which may move
// the storage. A negative or too large index gives null.
const MaterialDesc *MaterialLibrary::At(MaterialRef ref) const {
    return ref.index >= 0 && static_cast<std::size_t>(ref.index) < _materials.size() ? &_materials[ref.index] : nullptr;
}

Result<MaterialRef> MaterialLibrary::Find(std::string_view name) const {
    for (std::size_t i = 0; i < _materials.size(); ++i)
        if (_materials[i].name == name)
            return MaterialRef{static_cast<int>(i)};
    return Error{"unknown material " + Quote(name)};
}

Result<void> MaterialLibrary::Read(std::string_view text) {
    const std::string file(kFile);
    Result<Json> doc = ParseJson(file, text);
    if (!doc)
        return doc.Fault();
    if (!doc->IsObject())
        return Error{file + ": expected an object of materials by name"};
    for (const auto &[key, value] : doc->Members()) {
        // Starts from the defaults, so replacing a material doesn't merge: fields left out don't
        // keep their old values.
        MaterialDesc desc;
        desc.name = key;
        if (!value.IsObject())
            return Error{file + ": " + key + ": expected an object"};
        for (const auto &[field, v] : value.Members()) {
            bool ok = true;
            if (field == "color")
                ok = ReadColor(v, desc.baseColor);
            else if (field == "emissive")
                ok = ReadVector(v, &desc.emissive.x, 3);
            else if (field == "unlit")
                ok = v.IsBool() && (desc.unlit = v.AsBool(), true);
            else
                return Error{file + ": " + key + "." + field + ": unknown field"};
            if (!ok)
                return Error{file + ": " + key + "." + field + ": bad value " + v.Describe()};
        }
        bool exists = false;
        for (MaterialDesc &known : _materials)
            if (known.name == key) {
                // Overwritten in place, so references already handed out show the new look.
                known = desc;
                exists = true;
            }
        if (!exists)
            Add(desc);
    }
    return Success();
}

} // namespace platform
