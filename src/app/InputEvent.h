#pragma once
// One thing a player did that reaches the engine: a pointer press, drag or lift, a key pressed or let go, the pad's
// stick, or a change of the screen's size. The window, the bot, the page and a replay all hand the engine these, so
// a replay can keep them.

#include "platform/core/Types.h"
#include "platform/input/PointerInput.h"

#include <cstdint>

// New kinds go at the end: replays store the kind's number.
enum class InputKind : std::uint8_t { Down, Move, Up, Key, Resize, KeyUp, Stick };

// Key codes of the program's own, beside the window's: every key let go at once (the window lost focus), and the app
// coming back to the foreground (a run under way pauses).
inline constexpr int kAllKeys = -1;
inline constexpr int kKeyForeground = -2;

struct InputEvent {
    InputKind kind = InputKind::Move;
    platform::PointerInput::Source source = platform::PointerInput::kMouse; // pointer events
    platform::Vec2 position{0.0f, 0.0f}; // pointer events: pixels, y up; Stick: the stick, each axis -1..1
    int key = 0;                         // Key, KeyUp
    int width = 0, height = 0;           // Resize: pixels

    static InputEvent Pointer(InputKind kind, platform::PointerInput::Source source, platform::Vec2 at) {
        InputEvent event;
        event.kind = kind;
        event.source = source;
        event.position = at;
        return event;
    }
    static InputEvent KeyChange(InputKind kind, int key) {
        InputEvent event;
        event.kind = kind;
        event.key = key;
        return event;
    }
};
