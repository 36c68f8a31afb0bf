#pragma once
// Value types shared by the engine layer and the game: vectors, colours, pointer events, material handles.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace platform {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;
using Color = glm::vec4;

// A pointer event as handlers see it: screen pixels, origin bottom-left, y up.
struct PointerEvent {
    Vec2 position{0.0f, 0.0f};
    Vec2 delta{0.0f, 0.0f};
    Vec2 pressPosition{0.0f, 0.0f};
};

// A material from the content's material table; game code reads and replaces it on renderers.
struct MaterialRef {
    int index = -1;
    explicit operator bool() const { return index >= 0; }
    bool operator==(const MaterialRef &) const = default;
};

} // namespace platform
