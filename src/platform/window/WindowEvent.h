#pragma once
// What a window reports each frame, with no dependency on UI code: pointers (mouse and fingers alike), size,
// focus and quit.

#include <cstdint>
#include <glm/vec2.hpp>

namespace platform {

enum class WindowPointerPhase : std::uint8_t { Down, Move, Up };

struct WindowPointer {
    WindowPointerPhase phase = WindowPointerPhase::Down;
    float x = 0.0f; // pixels of the drawable, origin bottom-left, y up
    float y = 0.0f;
    int finger = -1; // 0.. for touches (small numbers, reused once lifted); -1 for the mouse
};

enum class WindowEventType : std::uint8_t { Pointer, Resized, FocusLost, FocusGained, Quit, Key };

struct WindowEvent {
    WindowEventType type = WindowEventType::Pointer;
    WindowPointer pointer; // Pointer
    glm::ivec2 size{0, 0}; // Resized: the new drawable size in pixels
    int key = 0;           // Key: a key pressed (not repeats); letters and digits as their lower-case characters
};

} // namespace platform
