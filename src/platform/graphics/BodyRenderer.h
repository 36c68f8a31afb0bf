#pragma once
// The body of a character: every BodyPart below it is drawn with the body's one material (times the part's tint),
// so replacing that material (a damage flash) recolours the whole body at once.

#include "platform/core/Component.h"
#include "platform/core/Types.h"

#include <cstdint>

namespace platform {

class BodyRenderer : public Component {
    GAME_CLASS(BodyRenderer, Component)
public:
    MaterialRef material;
    float shadowRadius = 0.0f;

    MaterialRef Material() const { return material; }
    void SetMaterial(MaterialRef value) { material = value; }

    // Raised whenever one of its parts or meshes starts or stops being drawn (added, removed, switched on or off),
    // so what was worked out from the parts (the scene view's baked kind) is worked out again. Code that changes a
    // drawn part's shape, tint or material, or moves a part to another body, calls PartsChanged itself.
    std::uint32_t PartsStamp() const { return _partsStamp; }
    void PartsChanged() { ++_partsStamp; }

    // The scene view's note of this body's baked kind, valid while `stamp` equals PartsStamp().
    struct KindNote {
        std::uint64_t key = 0;
        std::uint32_t stamp = 0;
        bool known = false;
        int slot = -1;                // the scene view's kind, or -1 with nothing to draw
        std::uint32_t drawnWhole = 0; // the scene view's frame in which it drew this body as one mesh
        std::uint32_t drawnTiny = 0;  // ... and in which it drew it at its tiny level, without a shadow
    };
    KindNote &Note() const { return _note; }

private:
    std::uint32_t _partsStamp = 0;
    mutable KindNote _note;
};

} // namespace platform
