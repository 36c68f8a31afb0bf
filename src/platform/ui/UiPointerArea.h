#pragma once
// An area of the UI that passes pointer events to operations of behaviours (the joystick's touch area). Each of the
// three events is bound to a target and an operation name; any of them may be left empty.
//
// Shapes: a drag is bound to an operation taking a PointerEvent (a drag handler needs to see where the pointer is).
// Pointer-down and pointer-up take an operation without arguments (which reads UiSystem::PointerPosition() if it
// wants the position) or one taking a PointerEvent, which then receives the event.

#include "platform/core/Behaviour.h"

#include <string>

namespace platform {

class UiPointerArea : public Component {
    GAME_CLASS(UiPointerArea, Component)
public:
    Ref<Behaviour> pointerDownTarget;
    std::string pointerDownOperation;
    Ref<Behaviour> dragTarget;
    std::string dragOperation;
    Ref<Behaviour> pointerUpTarget;
    std::string pointerUpOperation;

    // Called by the UI system.
    void DeliverDown(const PointerEvent &event) const;
    void DeliverDrag(const PointerEvent &event) const;
    void DeliverUp(const PointerEvent &event) const;

    Result<void> CheckContent() const;
};

} // namespace platform
