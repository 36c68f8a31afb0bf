#pragma once
// The one door for what a player does into the engine: the window's pointer, keys and size changes, the bot's
// taps and drags, and a replay's events all come through here, and a replay being recorded sees each one as it
// passes. Pointer events go on to the pointer queue, sizes to the UI, keys to the program's own handler.

#include "app/InputEvent.h"
#include "platform/core/Types.h"

#include <functional>

class ReplayWriter;

namespace platform {
class UiSystem;
}

class EngineInput {
public:
    // Keys, key releases and the stick go to `onKeys`.
    EngineInput(platform::UiSystem &ui, std::function<void(const InputEvent &)> onKeys);

    void Down(platform::PointerInput::Source source, platform::Vec2 at) {
        Push(InputEvent::Pointer(InputKind::Down, source, at));
    }
    void Move(platform::PointerInput::Source source, platform::Vec2 at) {
        Push(InputEvent::Pointer(InputKind::Move, source, at));
    }
    void Up(platform::PointerInput::Source source, platform::Vec2 at) {
        Push(InputEvent::Pointer(InputKind::Up, source, at));
    }
    void Push(const InputEvent &event);

    // Null: nothing is recorded.
    void RecordInto(ReplayWriter *writer) { _writer = writer; }

private:
    platform::UiSystem &_ui;
    std::function<void(const InputEvent &)> _onKeys;
    ReplayWriter *_writer = nullptr;
};
