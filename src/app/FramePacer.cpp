#include "app/FramePacer.h"

#include <algorithm>

FramePacer::FramePacer(int framesPerSecond)
    : _framesPerSecond(std::max(framesPerSecond, kUnlimited)),
      _interval(_framesPerSecond > 0 ? 1.0 / _framesPerSecond : 0.0), _holding(_framesPerSecond > 0) {}

void FramePacer::FrameStarted(double now) {
    _frameStart = now;
    if (_started)
        return;
    _started = true;
    _deadline = now;
    _measureStart = now;
}

double FramePacer::FramePresented(double now) {
    if (_framesPerSecond == kUnlimited || !_started)
        return 0.0;
    _measuredWork += now - _frameStart;
    ++_measuredFrames;
    if (now - _measureStart >= kMeasureSeconds) {
        _holding = _measuredWork / _measuredFrames < kPacedShare * _interval;
        _measureStart = now;
        _measuredWork = 0.0;
        _measuredFrames = 0;
    }
    // Paced frames set the beat the next held one counts from.
    if (!_holding) {
        _deadline = now;
        return 0.0;
    }
    // Deadlines a whole interval apart keep the average at the cap however long each sleep overshoots; a frame that
    // fell far behind starts the count again rather than racing to catch up.
    _deadline += _interval;
    if (_deadline < now - _interval)
        _deadline = now;
    return std::max(0.0, _deadline - now);
}

void FramePacer::Restart() {
    _started = false;
    _measuredWork = 0.0;
    _measuredFrames = 0;
}
