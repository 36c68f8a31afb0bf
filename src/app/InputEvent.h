#pragma once
// One thing a player did that reaches the engine: a pointer press, drag or lift, a key, or a change of the screen's
// size. The window, the bot, the page and a replay all hand the engine these, so a replay can keep them.

#include "platform/core/Types.h"
#include "platform/input/PointerInput.h"

#include <cstdint>

enum class InputKind : std::uint8_t { Down, Move, Up, Key, Resize };

struct InputEvent {
    InputKind kind = InputKind::Move;
    platform::PointerInput::Source source = platform::PointerInput::kMouse; // pointer events
    platform::Vec2 position{0.0f, 0.0f};                                    // pointer events: pixels, y up
    int key = 0;                                                            // Key
    int width = 0, height = 0;                                              // Resize: pixels

    static InputEvent Pointer(InputKind kind, platform::PointerInput::Source source, platform::Vec2 at) {
        InputEvent event;
        event.kind = kind;
        event.source = source;
        event.position = at;
        return event;
    }
};
