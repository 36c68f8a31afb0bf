#pragma once
// Named collision layers and which pairs of them collide. The content loader reads the table from content/physics.json
// and hands it to the physics world; without one there is a single "Default" layer that collides with itself.
//
// A layer can be kept apart by separation instead of contacts (dense crowds): the solid pairs of its dynamic bodies
// with each other then stay out of Bullet, and the physics world pushes those bodies apart on a grid in the x-z plane
// after each step (BulletPhysicsWorld.h says exactly how). Such pairs never report OnCollisionStay; everything else
// the layer touches (other layers, triggers, static colliders) still collides and reports through Bullet.

#include "platform/core/Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// How one layer is kept apart by separation.
struct LayerSeparation {
    int layer = -1;
    // Side of the grid's square cells in world units; about one body's diameter is fastest.
    float cellSize = 1.0f;
    // Share of an overlap taken away in one step, in (0, 1]: 1 leaves two bodies just touching.
    float strength = 1.0f;
};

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

    // Layers kept apart by separation, at most one entry per layer.
    std::vector<LayerSeparation> separate;
    // The layer's separation, or null when its bodies meet through contacts.
    const LayerSeparation *SeparationOf(int layer) const;
};

// {"layers": ["Default", "Player", ...], "ignore": [["PlayerBullet", "PlayerBullet"], ...],
//  "separate": [{"layer": "Enemy", "cellSize": 1.2, "strength": 1}]}. Comments are allowed. Every name in "ignore"
// and "separate" must be listed; "Default" is added first when the list leaves it out. "strength" may be left out (1).
Result<PhysicsLayers> ParsePhysicsLayers(std::string_view jsonText);

class ContentLibrary;
// The table of the content's physics.json, or the single "Default" layer where the content has none. A fault names
// the file.
Result<PhysicsLayers> LoadPhysicsLayers(const ContentLibrary &content);

} // namespace platform
