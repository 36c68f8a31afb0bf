#pragma once
// Named collision layers and which pairs of them collide. The content loader reads the table from content/physics.json
// and hands it to the physics world; without one there is a single "Default" layer that collides with itself.

#include "platform/core/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct PhysicsLayers {
    // Layer masks are 32-bit: one bit per layer.
    static constexpr int kMaxLayers = 32;
    static constexpr std::uint32_t kAllLayers = 0xffffffffu;

    // Index = layer number. "Default" is always there (colliders with an unknown layer fall back to it).
    std::vector<std::string> names{"Default"};
    // Per layer, bit j is set when it collides with layer j. Kept symmetric.
    std::vector<std::uint32_t> collidesWith{kAllLayers};

    // The layer's number, or -1 when the table has no layer of that name.
    int Find(std::string_view name) const;
    // The bit of a layer for query masks; 0 for an unknown name.
    std::uint32_t Mask(std::string_view name) const;
    bool Collide(int a, int b) const;
    void Ignore(int a, int b);
    // Appends a layer that collides with every layer; false when the name is taken or the table is full.
    bool Add(std::string_view name);
};

// {"layers": ["Default", "Player", ...], "ignore": [["PlayerBullet", "PlayerBullet"], ...]}. Comments are allowed.
// Every name in "ignore" must be listed; "Default" is added first when the list leaves it out.
Result<PhysicsLayers> ParsePhysicsLayers(std::string_view jsonText);

} // namespace platform
