#pragma once
// The UI system: screen size, the pointer, hit-testing and the order in which UI is drawn. It plugs into the
// engine's frame as hooks: queued pointer events are delivered at frame step 5.
//
// Layout is derived on demand from the rect fields and the current screen size, so it is always current: after a
// level load, after a resize and after any change of a rect, without a pass that could be forgotten.
//
// Pointer routing: a press goes to the topmost active element under the pointer that takes pointer events (an
// active UiButton or UiPointerArea; later siblings and children are on top, and later canvases, by sort order, on
// top of earlier ones). Its drags and its lift go to that same element wherever the pointer is; once the element
// is removed (or its removal asked for) or deactivated, the rest of the press is dropped. A button fires when the
// press is lifted inside its rect. World canvases take no pointer events.
//
// While handlers run, PointerPosition() gives the position of the event being delivered.

#include "platform/core/Engine.h"
#include "platform/input/PointerInput.h"
#include "platform/ui/Rect.h"

#include <type_traits>
#include <vector>

namespace platform {

class UiCanvas;
class UiRect;

// One element as drawn: its rect in canvas space and the canvas's scale (for font sizes and radii).
struct UiDrawItem {
    SceneObject &object;
    const UiCanvas &canvas;
    // Null on the canvas's own object when it has no UiRect.
    const UiRect *rect;
    Rect area;
    float scale;
};

class UiSystem final : public FrameHooks {
public:
    static constexpr int kDefaultWidth = 720;
    static constexpr int kDefaultHeight = 1280;
    static constexpr int kMaxScreenSide = 16384;

    // Registers itself with the engine and becomes the current UI system; it must not outlive the engine.
    explicit UiSystem(Engine &engine);
    ~UiSystem() override;
    UiSystem(const UiSystem &) = delete;
    UiSystem &operator=(const UiSystem &) = delete;

    static UiSystem *Current();
    // The current UI system's screen size, or the default one when there is none.
    static Vec2 ScreenSize();
    // The position of the pointer event being delivered (the last one delivered, between deliveries).
    static Vec2 PointerPosition();

    // Sizes outside 1..kMaxScreenSide are refused with a warning and change nothing.
    void SetScreenSize(int width, int height);
    Vec2 Size() const { return _screen; }

    PointerInput &Input() { return _input; }

    // The element a press at this screen point would go to, or null.
    SceneObject *ElementAt(Vec2 point) const;
    // The element holding the press under way, or null.
    SceneObject *PressedElement() const;

    // Every active element of every active canvas in drawing order (later on top): the canvas object first, then
    // each object with a UiRect, depth first. Allocates nothing once warm.
    template <typename Visit> void ForEachDrawn(Visit &&visit) const {
        using V = std::remove_reference_t<Visit>;
        VisitDrawn(const_cast<void *>(static_cast<const void *>(&visit)),
                   [](void *context, const UiDrawItem &item) { (*static_cast<V *>(context))(item); });
    }

    void OnLevelLoaded() override;
    void DeliverInput() override;

private:
    using VisitFunction = void (*)(void *, const UiDrawItem &);
    void VisitDrawn(void *context, VisitFunction visit) const;
    void VisitTree(SceneObject &object, const UiCanvas &canvas, const Rect &parent, float scale, void *context,
                   VisitFunction visit) const;
    void Deliver(const PointerInputEvent &event);
    SceneObject *LivePress();

    Engine &_engine;
    UiSystem *_previous;
    Vec2 _screen{static_cast<float>(kDefaultWidth), static_cast<float>(kDefaultHeight)};
    PointerInput _input;
    PointerInput::Batch _delivery{};
    Vec2 _pointer{0.0f, 0.0f};
    ObjectRef _press;
    Vec2 _pressPosition{0.0f, 0.0f};
    Vec2 _lastPosition{0.0f, 0.0f};
    mutable std::vector<const UiCanvas *> _canvases;
};

} // namespace platform
