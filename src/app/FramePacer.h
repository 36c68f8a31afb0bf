#pragma once
// Caps the window's frame rate where the display does not pace it. Drivers say yes to vsync and then do not hold it
// (remote desktops, virtual machines, Xvfb), so the pacer trusts only what it measures: how long a frame takes from
// its start to the end of its present, averaged over about a second. Frames that come faster than the cap are held
// back to it; frames the display (or the machine) already keeps at or below it are left alone, since sleeping into a
// held vsync only makes frames miss their turn.

class FramePacer {
public:
    static constexpr int kUnlimited = 0;

    // Frames a second at most; kUnlimited never waits.
    explicit FramePacer(int framesPerSecond);

    // A frame starts: `now` in seconds of a steady clock.
    void FrameStarted(double now);
    // The frame has been presented; returns the seconds to wait before the next one starts (0: none).
    double FramePresented(double now);
    // A pause (the app in the background) is not a frame that came late or early.
    void Restart();

    int Cap() const { return _framesPerSecond; }
    // Whether frames are being held back, from the last second's measure (held back until one is taken).
    bool Holding() const { return _holding; }

private:
    static constexpr double kMeasureSeconds = 1.0;
    // Frames that take at least this share of the cap's interval on their own are paced already.
    static constexpr double kPacedShare = 0.9;

    int _framesPerSecond;
    double _interval;
    bool _holding = true;
    bool _started = false;
    double _frameStart = 0.0;
    double _deadline = 0.0;
    double _measureStart = 0.0;
    double _measuredWork = 0.0;
    int _measuredFrames = 0;
};
