#pragma once
// A button: a press lifted inside it calls a public operation (no arguments) of a behaviour, by name. A button that
// is not interactable still takes the press, so a greyed button does not let it fall through to what lies behind,
// but it never fires.

#include "platform/core/Behaviour.h"

#include <string>

namespace platform {

class UiButton : public Component {
    GAME_CLASS(UiButton, Component)
public:
    Ref<Behaviour> target;
    std::string operation;
    bool interactable = true;
    // A clip of the content's sounds heard when the button fires (a tap); empty for none.
    std::string sound;
    float soundVolume = 0.6f;

    // Calls the operation, if the button is active and interactable. The UI system calls it on a press.
    void Press();

    // A sound must name a clip; both empty is a button that does nothing; otherwise the target must have the operation,
    // without arguments.
    Result<void> CheckContent() const;
};

} // namespace platform
