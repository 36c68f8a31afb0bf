#pragma once
// Percentiles of frame times over a whole session in memory that stops growing: each frame time is counted under
// the figure the report prints for it (milliseconds to four decimals). Rounding never reorders values, so a
// percentile read from the counts prints exactly as the same percentile of the full list of times would.

#include <cstdint>
#include <utility>
#include <vector>

class FrameTimeTally {
public:
    FrameTimeTally();

    void Add(double milliseconds);
    // Forgets every time counted, keeping the memory for the next ones.
    void Clear();
    std::int64_t Count() const { return _count; }
    // The value at index round(fraction * (count - 1)) of the times in order, as printed with "%.4f"; 0 with none.
    double Percentile(double fraction) const;

private:
    // (time in ten-thousandths of a millisecond, frames with that time), ordered by time. Frame times cluster, so a
    // few thousand entries cover a session of any length.
    std::vector<std::pair<std::int64_t, std::int64_t>> _counts;
    std::int64_t _count = 0;
};
