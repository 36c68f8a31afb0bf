/*
 * Walks the canvases in drawing order, finds the element under the pointer and carries each press
 * through to its lift. Hit-testing uses the same walk as drawing, so the element drawn last at a
 * point is the one that gets the press. Once per frame the stored press is checked, then the
 * queued events are delivered one by one, each against the scene as earlier handlers left it. The
 * press is kept as an object reference and tested again before each use.
 */
#include "platform/ui/UiSystem.h"

#include "platform/core/Log.h"
#include "platform/ui/UiButton.h"
#include "platform/ui/UiCanvas.h"
#include "platform/ui/UiPointerArea.h"
#include "platform/ui/UiRect.h"

#include <algorithm>
#include <string>

namespace platform {
namespace {

UiSystem *currentSystem = nullptr;

bool Takes(const Component *c) {
    return c && c->IsActive() && !c->RemovalPending();
}

// Elements that take pointer events.
bool TakesPointer(const SceneObject &object) {
    return Takes(object.Get<UiButton>()) || Takes(object.Get<UiPointerArea>());
}

} // namespace

// The system that was current is remembered and put back by the destructor, so a second system can
// exist for a while inside the lifetime of the first.
UiSystem::UiSystem(Engine &engine) : _engine(engine), _previous(currentSystem) {
    _engine.AddHooks(*this);
    _input.SetScreenSize(_screen);
    currentSystem = this;
}

UiSystem::~UiSystem() {
    _engine.RemoveHooks(*this);
    if (currentSystem == this)
        currentSystem = _previous;
}

UiSystem *UiSystem::Current() {
    return currentSystem;
}

Vec2 UiSystem::ScreenSize() {
    return currentSystem ? currentSystem->_screen
                         : Vec2(static_cast<float>(kDefaultWidth), static_cast<float>(kDefaultHeight));
}

Vec2 UiSystem::PointerPosition() {
    return currentSystem ? currentSystem->_pointer : Vec2(0.0f);
}

void UiSystem::SetScreenSize(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxScreenSide || height > kMaxScreenSide) {
        Log::Warning("ui", "screen size " + std::to_string(width) + " x " + std::to_string(height) +
                               " refused; keeping the previous size");
        return;
    }
    _screen = Vec2(static_cast<float>(width), static_cast<float>(height));
    _input.SetScreenSize(_screen);
}

// Drawing order ------------------------------------------------------------------------------------------------------

void UiSystem::VisitDrawn(void *context, VisitFunction visit) const {
    // Clearing keeps the vector's capacity, so later walks reuse its storage.
    _canvases.clear();
    _engine.GetScene().ForEach<UiCanvas>([&](const UiCanvas &canvas) { _canvases.push_back(&canvas); });
    // std::sort does not keep equal elements in order, so canvases with the same sortOrder are
    // told apart by their start serial; the lower serial is drawn first, beneath the other.
    std::sort(_canvases.begin(), _canvases.end(), [](const UiCanvas *a, const UiCanvas *b) {
        if (a->sortOrder != b->sortOrder)
            return a->sortOrder < b->sortOrder;
        return a->StartSerial() < b->StartSerial();
    });
    // Visits may change the scene (they are the caller's code); the list holds only this call's canvases.
    for (std::size_t i = 0; i < _canvases.size(); ++i) {
        const UiCanvas &canvas = *_canvases[i];
        SceneObject &root = canvas.Object();
        const Rect area = canvas.Area();
        const float scale = canvas.Scale();
        // The canvas object is reported with the whole canvas area, even when it has a UiRect of
        // its own.
        visit(context, {root, canvas, root.Get<UiRect>(), area, scale});
        // The child count is read again on each pass because a visit may add or remove children.
        for (std::size_t c = 0; c < root.ChildCount(); ++c)
            if (SceneObject *child = root.Child(c))
                VisitTree(*child, canvas, area, scale, context, visit);
    }
}

void UiSystem::VisitTree(SceneObject &object, const UiCanvas &canvas, const Rect &parent, float scale, void *context,
                         VisitFunction visit) const {
    // A canvas inside another is drawn as a canvas of its own.
    if (!object.ActiveInHierarchy() || object.Get<UiCanvas>())
        return;
    // An object without a UiRect is not visited, but its children are still laid out in the area
    // it was given.
    Rect area = parent;
    if (const UiRect *rect = object.Get<UiRect>()) {
        area = rect->LayOutIn(parent, scale);
        visit(context, {object, canvas, rect, area, scale});
    }
    for (std::size_t c = 0; c < object.ChildCount(); ++c)
        if (SceneObject *child = object.Child(c))
            VisitTree(*child, canvas, area, scale, context, visit);
}

// Drawing order runs from bottom to top, so each later match replaces the earlier one and the walk
// has to run to its end. Elements that take no pointer events are passed over, which lets a press
// reach a button beneath a plain label.
SceneObject *UiSystem::ElementAt(Vec2 point) const {
    SceneObject *top = nullptr;
    ForEachDrawn([&](const UiDrawItem &item) {
        if (item.rect && !item.canvas.IsWorldSpace() && item.area.Contains(point) && TakesPointer(item.object))
            top = &item.object;
    });
    return top;
}

// Pointer delivery --------------------------------------------------------------------------------------------------

SceneObject *UiSystem::PressedElement() const {
    SceneObject *object = _press.Get();
    return object && object->ActiveInHierarchy() && !object->RemovalPending() && TakesPointer(*object) ? object
                                                                                                       : nullptr;
}

// Unlike PressedElement, this forgets a press whose element can no longer take it, so the element
// cannot get it back by becoming active again.
SceneObject *UiSystem::LivePress() {
    SceneObject *object = PressedElement();
    if (!object)
        _press = ObjectRef();
    return object;
}

void UiSystem::OnLevelLoaded() {
    _press = ObjectRef();
}

void UiSystem::DeliverInput() {
    // Checked every frame, events or not: an element hidden for a while and shown again does not get the rest of
    // a press it lost.
    LivePress();
    const std::size_t count = _input.Take(_delivery);
    for (std::size_t i = 0; i < count; ++i)
        Deliver(_delivery[i]);
}

// Down chooses the element and starts a new press; the other phases go to that element without
// another hit test.
void UiSystem::Deliver(const PointerInputEvent &event) {
    _pointer = event.position;
    if (event.phase == PointerPhase::Down) {
        _pressPosition = event.position;
        // Makes the first drag's delta start from the press: Down at (100, 100) and then Move to
        // (110, 100) gives (10, 0).
        _lastPosition = event.position;
        SceneObject *element = ElementAt(event.position);
        _press = ObjectRef(element);
        if (!element)
            return;
        if (const UiPointerArea *area = element->Get<UiPointerArea>(); Takes(area))
            area->DeliverDown({event.position, Vec2(0.0f), _pressPosition});
        return;
    }
    const PointerEvent data{event.position, event.position - _lastPosition, _pressPosition};
    _lastPosition = event.position;
    SceneObject *element = LivePress();
    if (!element)
        return;
    if (event.phase == PointerPhase::Move) {
        if (const UiPointerArea *area = element->Get<UiPointerArea>(); Takes(area))
            area->DeliverDrag(data);
        return;
    }
    // Cleared before the handler runs, so PressedElement() already returns null while the lift is
    // being delivered.
    _press = ObjectRef();
    if (const UiPointerArea *area = element->Get<UiPointerArea>(); Takes(area))
        area->DeliverUp(data);
    // A press that ends in some other way still gives the pointer area its DeliverUp, but does not
    // fire the button.
    if (event.phase != PointerPhase::Up)
        return;
    // The pointer-up handler may have switched the button off or removed it; Press() checks it is still active.
    UiButton *button = element->Get<UiButton>();
    const UiRect *rect = element->Get<UiRect>();
    // The rect is laid out anew here, so a move made by the pointer-up handler counts in the test.
    if (Takes(button) && rect && rect->ScreenRect().Contains(event.position))
        button->Press();
}

} // namespace platform
