// The report's frame-time percentiles from the tally print exactly as those of the full sorted list of times.

#include "app/FrameTimeTally.h"

#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

std::string Printed(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// How the report read its percentiles when it kept every frame's time.
double PercentileOfAll(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<std::size_t>(fraction * (values.size() - 1) + 0.5))];
}

std::vector<double> ClockLikeTimes(int count, unsigned seed) {
    // Whole nanoseconds, as the steady clock measures them, mostly short with a long tail.
    std::mt19937 random(seed);
    std::lognormal_distribution<double> nanoseconds(12.0, 0.8);
    std::vector<double> times;
    for (int i = 0; i < count; ++i)
        times.push_back(static_cast<double>(static_cast<long long>(nanoseconds(random))) / 1e6);
    return times;
}

struct Case {
    const char *name;
    std::vector<double> times;
};

TEST(FrameTimeTally, PercentilesPrintAsThoseOfEveryTimeKept) {
    const Case cases[] = {
        {"none", {}},
        {"one", {0.25}},
        {"halfway values round to even as printf does", {0.03125, 0.03125, 0.09375, 1.15625, 0.00005}},
        {"equal figures from different times", {0.12341, 0.12344, 0.12339, 0.1234, 0.12345, 0.12346, 3.0}},
        {"long frames", {250.0, 0.1, 1234.56789, 0.2, 17.00005}},
        {"a session of frames", ClockLikeTimes(200000, 7)},
        {"an even count", ClockLikeTimes(1000, 3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        FrameTimeTally tally;
        for (double ms : c.times)
            tally.Add(ms);
        EXPECT_EQ(tally.Count(), static_cast<std::int64_t>(c.times.size()));
        for (double fraction : {0.0, 0.5, 0.95, 1.0}) {
            SCOPED_TRACE(fraction);
            EXPECT_EQ(Printed(tally.Percentile(fraction)), Printed(PercentileOfAll(c.times, fraction)));
        }
    }
}

} // namespace
