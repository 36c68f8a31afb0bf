#pragma once
// The one pointer of the game: a queue of raw pointer events, filled by the mouse, touch fingers and the bot, and
// delivered to the UI at frame step 5.
//
// Rules for what comes in (input is outside data):
// - Positions are screen pixels, origin bottom-left, y up. Positions off the screen are clamped onto its edge, so
//   a drag that leaves the screen keeps going along the edge and a lift there still lets go.
// - NaN or infinite positions are dropped; a lift with such a position still lets go, at the last good position.
// - The first source to press owns the pointer until it lifts; presses, moves and lifts of other sources (a second
//   finger, the mouse during a touch) are ignored. Moves with nothing pressed (hovering) are ignored.
// - A lift with nothing pressed is ignored. A second press of the owner without a lift means its lift was lost:
//   the old press is cancelled (its element gets pointer-up, a button does not fire) and a new press starts.
// - Consecutive moves coalesce into one carrying the latest position, and the queue has a fixed size: a storm of
//   events costs no memory. When it is full, new presses are dropped, but room is always kept for the lift of the
//   press under way, so the pointer is never left stuck down.

#include "platform/core/Types.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace platform {

enum class PointerPhase : std::uint8_t { Down, Move, Up, Cancel };

struct PointerInputEvent {
    PointerPhase phase = PointerPhase::Move;
    Vec2 position{0.0f, 0.0f};
};

class PointerInput {
public:
    // Who pushes: touch fingers use their own ids (zero or more); the mouse and the bot use kMouse.
    using Source = std::int64_t;
    static constexpr Source kMouse = -1;
    static constexpr std::size_t kCapacity = 64;
    using Batch = std::array<PointerInputEvent, kCapacity>;

    // Positions are clamped to [0, width] x [0, height].
    void SetScreenSize(Vec2 size) { _screen = size; }

    void Down(Source source, Vec2 position);
    void Move(Source source, Vec2 position);
    void Up(Source source, Vec2 position);

    // A press is under way (as queued, which may be ahead of what has been delivered).
    bool Pressed() const { return _pressed; }
    std::size_t QueuedCount() const { return _count; }
    // Moves the queued events, oldest first, into `out` and empties the queue; returns how many.
    std::size_t Take(Batch &out);

private:
    bool Clamp(Vec2 &position) const;
    void Append(PointerPhase phase, Vec2 position);

    Batch _queue{};
    std::size_t _count = 0;
    bool _pressed = false;
    Source _owner = kMouse;
    Vec2 _last{0.0f, 0.0f};
    Vec2 _screen{720.0f, 1280.0f};
};

} // namespace platform
