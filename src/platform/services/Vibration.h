#pragma once
// The phone's vibration motor, as behaviours reach it through their context (Engine::GetVibration). A pulse asks the
// motor to run for some milliseconds; while the player's setting is off, or where there is no motor (a desktop), it
// does nothing. A pulse may carry a minimum interval: it is dropped when the motor last started less than that long
// ago, so that a swarm's hits are felt as a few pulses rather than a continuous buzz.

#include <memory>

namespace platform {

class Vibration {
public:
    static constexpr int kMaxMilliseconds = 1000;

    virtual ~Vibration() = default;

    void SetOn(bool on) { _on = on; }
    bool On() const { return _on; }

    // `now` in seconds of any steady clock the callers share (the engine's unscaled time).
    void Pulse(int milliseconds, double minInterval, double now);

protected:
    // Runs the motor; milliseconds in 1..kMaxMilliseconds.
    virtual void Start(int milliseconds) = 0;

private:
    bool _on = true;
    bool _started = false;
    double _lastStart = 0.0;
};

// The platform's motor: the browser's vibration API in the web page, nothing elsewhere.
std::unique_ptr<Vibration> OpenVibration();

} // namespace platform
