#pragma once
// An axis-aligned rectangle in a canvas's space: screen pixels (origin bottom-left, y up) on a screen canvas.

#include "platform/core/Types.h"

namespace platform {

struct Rect {
    Vec2 min{0.0f, 0.0f};
    Vec2 size{0.0f, 0.0f};

    Vec2 Max() const { return min + size; }
    Vec2 Center() const { return min + size * 0.5f; }
    // Edges count as inside, so a pointer on the border of two touching buttons hits one of them, never neither.
    bool Contains(Vec2 point) const {
        return point.x >= min.x && point.y >= min.y && point.x <= min.x + size.x && point.y <= min.y + size.y;
    }
};

} // namespace platform
