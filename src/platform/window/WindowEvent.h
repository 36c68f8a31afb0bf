#pragma once
// What a window reports each frame, with no dependency on UI code: pointers (mouse and fingers alike), size,
// focus, quit, keys and a game pad's stick.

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

enum class WindowEventType : std::uint8_t { Pointer, Resized, FocusLost, FocusGained, Quit, Key, KeyReleased, Stick };

// Keys that are not characters, in WindowEvent::key (characters keep their own codes, all below these).
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyReturn = 13;
inline constexpr int kKeyLeft = 0x101;
inline constexpr int kKeyRight = 0x102;
inline constexpr int kKeyUp = 0x103;
inline constexpr int kKeyDown = 0x104;
// A game pad's buttons arrive as keys: its main button (A) and its start button.
inline constexpr int kKeyPadConfirm = 0x110;
inline constexpr int kKeyPadStart = 0x111;

struct WindowEvent {
    WindowEventType type = WindowEventType::Pointer;
    WindowPointer pointer; // Pointer
    glm::ivec2 size{0, 0}; // Resized: the new drawable size in pixels
    // Key / KeyReleased: a key pressed (not repeats) or let go; letters and digits as their lower-case characters,
    // the others as the constants above.
    int key = 0;
    // Stick: a game pad's left stick, x right and y up, each -1..1, exactly (0, 0) inside its dead zone.
    glm::vec2 stick{0.0f, 0.0f};
};

} // namespace platform
