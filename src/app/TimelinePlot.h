#pragma once
// The runs' timeline as a PNG: one panel per run, stacked, each titled with the run's level, result and tally, with
// its health (HP, left axis) and enemies alive (right axis) over game time (seconds), a dashed line where the boss
// came and a mark at each level-up carrying the level reached. Every panel uses the same scales, so runs compare at
// a glance; a legend at the top names the lines and marks.

#include "app/RunRecorder.h"
#include "platform/core/Result.h"

#include <string>
#include <vector>

class TimelinePlot {
public:
    [[nodiscard]] static platform::Result<void> Write(const std::vector<RunRecord> &runs, const std::string &path);
};
