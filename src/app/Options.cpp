/*
 * Turns the command line into an Options, starting from the struct's defaults and overwriting a
 * field for each flag met. ParseOptions walks the arguments once from left to right and stops at
 * the first one it cannot accept, so a caller gets either a complete Options or one message. The
 * small parsers above it take the whole text or nothing and check ranges, which is why the
 * narrowing casts further down lose nothing. Flags are not checked against each other here, and a
 * flag given twice keeps its last value.
 */
#include "app/Options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string_view>

using platform::Error;
using platform::Result;

namespace {

// Accepts a whole decimal number within min..max and leaves out alone otherwise. A null text, as
// when the flag is the last argument, counts as a bad value.
bool ParseInt(const char *text, long long min, long long max, long long &out) {
    if (!text || !*text)
        return false;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would look
    // like a new one.
    errno = 0;
    char *end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    // An overflowing text comes back clamped to the largest value, which --seed's range would let
    // through; errno is what refuses it. "12x" fails because end stops at the x.
    if (errno != 0 || *end != '\0' || value < min || value > max)
        return false;
    out = value;
    return true;
}

// As ParseInt, without a range: callers test the limits themselves after the value is written, and
// a refusal there drops the whole Options.
bool ParseFloat(const char *text, float &out) {
    if (!text || !*text)
        return false;
    char *end = nullptr;
    const float value = std::strtof(text, &end);
    // strtof reads "inf" and "nan" as numbers and turns an overflow into infinity; the finite test
    // refuses all three.
    if (*end != '\0' || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// Reads "1280x720" as 1280 and 720, with a small x between. Both halves must pass before w or h is
// written.
bool ParseSize(const char *text, int &w, int &h) {
    if (!text)
        return false;
    const std::string_view s(text);
    const auto x = s.find('x');
    if (x == std::string_view::npos)
        return false;
    long long a = 0, b = 0;
    // Copies, because ParseInt needs text that ends at a zero byte and a view into the middle of
    // the argument does not.
    const std::string first(s.substr(0, x)), second(s.substr(x + 1));
    // "1280x" fails on its empty second half, and "1x2x3" on "2x3". ReplayCodec::DecodeHeader has
    // the same limit of 16384 for a replay's size, so the two change together.
    if (!ParseInt(first.c_str(), 1, 16384, a) || !ParseInt(second.c_str(), 1, 16384, b))
        return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

} // namespace

// Kept by hand beside ParseOptions: a new flag needs a branch there and a line here, and the
// defaults quoted must follow those in Options.
const char *UsageText() {
    return "usage: game [flags]\n"
           "  --help                 show this list\n"
           "  --headless             run without a window, at a fixed 1/60 s frame time\n"
           "  --frames N             headless: stop after N frames\n"
           "  --seed N               seed of the random source (default 1)\n"
           "  --store PATH           save file (default $XDG_DATA_HOME/arena-game/save.db)\n"
           "  --content DIR          content folder (default ./content)\n"
           "  --level N              start at this level index instead of 0\n"
           "  --size WxH             window size, or the size of headless frames\n"
           "  --out DIR              folder for headless screenshots\n"
           "  --screenshot-every S   headless: write a PNG every S unscaled seconds\n"
           "  --screenshot-at FRAME  headless: write a PNG of this frame\n"
           "  --bot                  a bot plays, through the same pointer events a person makes\n"
           "  --runs N               the bot plays N runs in a row through the results buttons (default 1)\n"
           "  --max-run-seconds S    a run still going after S unscaled seconds ends as unfinished\n"
           "  --report PATH          write the runs as JSON when the program ends\n"
           "  --report-to-page       the browser: hand the runs' JSON to the page when they end\n"
           "  --timeline PATH.png    plot health, enemies and player level over game time for each run\n"
           "  --social ok|fail|slow  how the social service's start-up goes (default ok)\n"
           "  --bench crowd|render   time frames of a crowd on level 1 (headless; render draws at 720x1280)\n"
           "  --enemies N            the crowd's size for --bench (default: 100, 1000, 5000 and 10000 in turn)\n"
           "  --fps N                the window's frame-rate cap where vsync does not hold it (default 60; 0: none)\n"
           "  --record PATH          write this launch's replay to PATH (default: replays/ by the save; 20 kept)\n"
           "  --replay FILE          play a recorded replay: the same run, the same report (timings aside)\n"
           "  --speed K              the window plays a replay K times as fast as it was recorded (default 1)\n"
           "  --replay-anyway        play a replay made by another program version or content all the same\n"
           "  --mute                 no sound\n"
           "  --verbose              debug log lines\n";
}

Result<Options> ParseOptions(int argc, char **argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view flag = argv[i];
        // The next argument, or null at the end of the line. A branch that takes it steps i once
        // more, or the value would be read as a flag on the next turn.
        const char *value = i + 1 < argc ? argv[i + 1] : nullptr;
        // Builds the message from the flag and what followed it, such as: --runs: expected a
        // number of runs, got "0". The last part is left out when nothing followed.
        auto bad = [&](const char *what) {
            return Error{std::string(flag) + ": expected " + what +
                         (value ? std::string(", got \"") + value + "\"" : "")};
        };
        long long number = 0;
        if (flag == "--help" || flag == "-h") {
            // Parsing goes on after this, so a bad flag later in the line is still an error.
            o.help = true;
        } else if (flag == "--headless") {
            o.headless = true;
        } else if (flag == "--mute") {
            o.mute = true;
        } else if (flag == "--bot") {
            o.bot = true;
        } else if (flag == "--report-to-page") {
            o.reportToPage = true;
        } else if (flag == "--runs") {
            // DecodeHeader refuses a replay of more than 100000 runs; raise both limits together.
            if (!ParseInt(value, 1, 100000, number))
                return bad("a number of runs");
            o.runs = static_cast<int>(number);
            ++i;
        } else if (flag == "--max-run-seconds") {
            if (!ParseFloat(value, o.maxRunSeconds) || o.maxRunSeconds <= 0.0f)
                return bad("seconds above 0");
            ++i;
        } else if (flag == "--report" || flag == "--timeline") {
            // The two flags differ only in the field they fill, which the conditional below picks
            // as the target of the assignment.
            if (!value || !*value)
                return bad("a path");
            (flag == "--report" ? o.reportPath : o.timelinePath) = value;
            ++i;
        } else if (flag == "--social") {
            // The same three words are checked in ReplayCodec::DecodeHeader, so a new one has to
            // be added there too.
            if (!value || (std::string_view(value) != "ok" && std::string_view(value) != "fail" &&
                           std::string_view(value) != "slow"))
                return bad("ok, fail or slow");
            o.social = value;
            ++i;
        } else if (flag == "--bench") {
            if (!value || (std::string_view(value) != "crowd" && std::string_view(value) != "render"))
                return bad("crowd or render");
            o.bench = value;
            ++i;
        } else if (flag == "--enemies") {
            // Starts at 1, which leaves 0 to mean that the flag was not given.
            if (!ParseInt(value, 1, 1000000, number))
                return bad("a number of enemies");
            o.benchEnemies = static_cast<int>(number);
            ++i;
        } else if (flag == "--fps") {
            // 0 is a real choice here, no cap; the default of -1 cannot be typed, so it still
            // tells that the flag was absent.
            if (!ParseInt(value, 0, 1000, number))
                return bad("frames a second from 0 (no cap) to 1000");
            o.fps = static_cast<int>(number);
            ++i;
        } else if (flag == "--record" || flag == "--replay") {
            if (!value || !*value)
                return bad("a path");
            (flag == "--record" ? o.recordPath : o.replayPath) = value;
            ++i;
        } else if (flag == "--speed") {
            if (!ParseFloat(value, o.replaySpeed) || o.replaySpeed <= 0.0f || o.replaySpeed > 1000.0f)
                return bad("a speed above 0, at most 1000");
            ++i;
        } else if (flag == "--replay-anyway") {
            o.replayAnyway = true;
        } else if (flag == "--verbose") {
            o.verbose = true;
        } else if (flag == "--frames") {
            if (!ParseInt(value, 0, 1000000000, number))
                return bad("a frame count");
            o.frames = static_cast<int>(number);
            ++i;
        } else if (flag == "--seed") {
            // Parsed as a signed number, so seeds go up to INT64_MAX and not to the full unsigned
            // range.
            if (!ParseInt(value, 0, INT64_MAX, number))
                return bad("a non-negative integer");
            o.seed = static_cast<std::uint64_t>(number);
            ++i;
        } else if (flag == "--level") {
            // The limit of 1000 is also the one DecodeHeader puts on a replay's level.
            if (!ParseInt(value, 0, 1000, number))
                return bad("a level index");
            o.level = static_cast<int>(number);
            ++i;
        } else if (flag == "--store") {
            if (!value || !*value)
                return bad("a path");
            o.storePath = value;
            ++i;
        } else if (flag == "--content") {
            if (!value || !*value)
                return bad("a folder");
            o.contentDir = value;
            ++i;
        } else if (flag == "--out") {
            if (!value || !*value)
                return bad("a folder");
            o.outDir = value;
            ++i;
        } else if (flag == "--size") {
            if (!ParseSize(value, o.width, o.height))
                return bad("WIDTHxHEIGHT");
            ++i;
        } else if (flag == "--screenshot-every") {
            if (!ParseFloat(value, o.screenshotEvery) || o.screenshotEvery <= 0.0f)
                return bad("seconds above 0");
            ++i;
        } else if (flag == "--screenshot-at") {
            if (!ParseInt(value, 0, 1000000000, number))
                return bad("a frame number");
            o.screenshotAt = static_cast<int>(number);
            ++i;
        } else {
            return Error{"unknown flag \"" + std::string(flag) + "\" (see --help)"};
        }
    }
    return o;
}
