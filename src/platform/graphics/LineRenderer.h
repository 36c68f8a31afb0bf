/*
 * Keeps a line's points with one width and colour for all of them; the list is sized with
 * SetPositionCount before it is filled by index, and visibility is the component's enabled state,
 * not a separate flag.
 */
#pragma once
// A polyline in world space; hidden when disabled.

#include "platform/core/Component.h"
#include "platform/core/Types.h"

#include <vector>

namespace platform {

class LineRenderer : public Component {
    GAME_CLASS(LineRenderer, Component)
public:
    std::vector<Vec3> positions;
    float width = 0.1f;
    Color color{1.0f};

    ~LineRenderer() override;

    int PositionCount() const { return static_cast<int>(positions.size()); }
    void SetPositionCount(int count);
    void SetPosition(int index, Vec3 position);
    bool Shown() const { return IsActive(); }
    void SetShown(bool shown) { SetEnabled(shown); }
};

} // namespace platform
