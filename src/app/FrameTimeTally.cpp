#include "app/FrameTimeTally.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::int64_t kUnitsPerMillisecond = 10000;

// The time in ten-thousandths of a millisecond, rounded the way "%.4f" rounds it (ties to even on the exact binary
// value): asking printf itself is the one way to agree with it on every value.
std::int64_t PrintedUnits(double milliseconds) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", milliseconds);
    char *fraction = nullptr;
    const long long whole = std::strtoll(text, &fraction, 10);
    const long long tenThousandths = *fraction == '.' ? std::strtoll(fraction + 1, nullptr, 10) : 0;
    const bool negative = text[0] == '-';
    return whole * kUnitsPerMillisecond + (negative ? -tenThousandths : tenThousandths);
}

} // namespace

FrameTimeTally::FrameTimeTally() {
    _counts.reserve(4096);
}

void FrameTimeTally::Add(double milliseconds) {
    const std::int64_t units = PrintedUnits(milliseconds);
    const auto at = std::lower_bound(_counts.begin(), _counts.end(), units,
                                     [](const auto &entry, std::int64_t value) { return entry.first < value; });
    if (at != _counts.end() && at->first == units)
        ++at->second;
    else
        _counts.insert(at, {units, 1});
    ++_count;
}

void FrameTimeTally::Clear() {
    _counts.clear();
    _count = 0;
}

double FrameTimeTally::Percentile(double fraction) const {
    if (_count == 0)
        return 0.0;
    const std::int64_t index =
        std::min<std::int64_t>(_count - 1, static_cast<std::int64_t>(fraction * static_cast<double>(_count - 1) + 0.5));
    std::int64_t seen = 0;
    for (const auto &[units, frames] : _counts) {
        seen += frames;
        if (seen > index)
            return static_cast<double>(units) / static_cast<double>(kUnitsPerMillisecond);
    }
    return static_cast<double>(_counts.back().first) / static_cast<double>(kUnitsPerMillisecond);
}
