#pragma once
// A replay read back: its header and, per frame, the frame time and the events handed to the engine before it.

#include "app/InputEvent.h"
#include "app/ReplayHeader.h"

#include <cstdint>
#include <vector>

struct ReplayFrame {
    float delta = 0.0f; // seconds, as the engine was given them
    std::uint32_t firstEvent = 0;
    std::uint32_t eventCount = 0;
};

struct Replay {
    ReplayHeader header;
    std::vector<ReplayFrame> frames;
    std::vector<InputEvent> events;
};
