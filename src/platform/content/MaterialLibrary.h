#pragma once
// The materials a scene can use, by name and by index: those game code adds and those of content/materials.json.

#include "platform/content/MaterialDesc.h"
#include "platform/core/Result.h"
#include "platform/core/Types.h"

#include <string_view>
#include <vector>

namespace platform {

class MaterialLibrary {
public:
    static constexpr std::string_view kFile = "materials.json";

    MaterialRef Add(MaterialDesc desc);
    // Reads the text of materials.json: {"Red": {"color": "#ff0000", "emissive": [0, 0, 0], "unlit": false}}. A
    // material of a name already known replaces it. On a fault the materials before the bad one stay.
    Result<void> Read(std::string_view text);

    Result<MaterialRef> Find(std::string_view name) const;
    const MaterialDesc *At(MaterialRef ref) const;
    const std::vector<MaterialDesc> &All() const { return _materials; }

private:
    std::vector<MaterialDesc> _materials;
};

} // namespace platform
