/*
 * Hands each event to the recording, if one is set, and then by its kind to the pointer queue, the
 * key handler or the screen size.
 */
#include "app/EngineInput.h"

#include "app/ReplayWriter.h"
#include "platform/ui/UiSystem.h"

EngineInput::EngineInput(platform::UiSystem &ui, std::function<void(const InputEvent &)> onKeys)
    : _ui(ui), _onKeys(std::move(onKeys)) {}

void EngineInput::Push(const InputEvent &event) {
    if (_writer)
        _writer->Add(event);
    switch (event.kind) {
    case InputKind::Down:
        _ui.Input().Down(event.source, event.position);
        break;
    case InputKind::Move:
        _ui.Input().Move(event.source, event.position);
        break;
    case InputKind::Up:
        _ui.Input().Up(event.source, event.position);
        break;
    case InputKind::Key:
    case InputKind::KeyUp:
    case InputKind::Stick:
        // Calling an empty std::function throws, so without a handler these events are dropped
        // here, though already recorded.
        if (_onKeys)
            _onKeys(event);
        break;
    case InputKind::Resize:
        _ui.SetScreenSize(event.width, event.height);
        break;
    }
}
