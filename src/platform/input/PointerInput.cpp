#include "platform/input/PointerInput.h"

#include <algorithm>
#include <cmath>

namespace platform {

bool PointerInput::Clamp(Vec2 &position) const {
    if (!std::isfinite(position.x) || !std::isfinite(position.y))
        return false;
    position.x = std::clamp(position.x, 0.0f, std::max(_screen.x, 0.0f));
    position.y = std::clamp(position.y, 0.0f, std::max(_screen.y, 0.0f));
    return true;
}

void PointerInput::Append(PointerPhase phase, Vec2 position) {
    if (_count < kCapacity)
        _queue[_count++] = {phase, position};
}

void PointerInput::Down(Source source, Vec2 position) {
    if (!Clamp(position))
        return;
    if (_pressed && source != _owner)
        return;
    if (_pressed) {
        // Uses the slot kept for the lost lift.
        Append(PointerPhase::Cancel, _last);
        _pressed = false;
    }
    // A press needs room for itself and for its lift.
    if (_count + 2 > kCapacity)
        return;
    Append(PointerPhase::Down, position);
    _pressed = true;
    _owner = source;
    _last = position;
}

void PointerInput::Move(Source source, Vec2 position) {
    if (!Clamp(position) || !_pressed || source != _owner)
        return;
    _last = position;
    if (_count > 0 && _queue[_count - 1].phase == PointerPhase::Move) {
        _queue[_count - 1].position = position;
        return;
    }
    // Keep the lift's slot; a move dropped here is made up for by the position of the next event.
    if (_count + 2 > kCapacity)
        return;
    Append(PointerPhase::Move, position);
}

void PointerInput::Up(Source source, Vec2 position) {
    if (!_pressed || source != _owner)
        return;
    if (!Clamp(position))
        position = _last;
    Append(PointerPhase::Up, position);
    _pressed = false;
    _last = position;
}

std::size_t PointerInput::Take(Batch &out) {
    const std::size_t count = _count;
    std::copy(_queue.begin(), _queue.begin() + static_cast<std::ptrdiff_t>(count), out.begin());
    _count = 0;
    return count;
}

} // namespace platform
