/*
 * Converts parsed JSON values to floats, runs of floats and colours. A false return carries no
 * message, so callers word their own errors. The vector and colour readers pass array elements
 * through the number reader, so its checks hold there too.
 */
#include "platform/content/ContentValues.h"

#include <cmath>
#include <limits>

namespace platform {
namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool ReadNumber(const Json &value, float &out) {
    if (!value.IsNumber())
        return false;
    const double d = value.AsDouble();
    // Tested as a double before the cast, since converting a value beyond float's range is
    // undefined; 1e39 stops here.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
        return false;
    out = static_cast<float>(d);
    return true;
}

bool ReadVector(const Json &value, float *out, std::size_t count) {
    if (!value.IsArray() || value.Size() != count)
        return false;
    // Elements are stored as they are read, so a bad third one leaves the first two written.
    for (std::size_t i = 0; i < count; ++i)
        if (!ReadNumber(value[i], out[i]))
            return false;
    return true;
}

bool ReadColor(const Json &value, Color &out) {
    if (value.IsString()) {
        const std::string &s = value.AsString();
        if ((s.size() != 7 && s.size() != 9) || s[0] != '#')
            return false;
        float channels[4] = {0, 0, 0, 1};
        // Two digits make a channel: in "#ff8000" the pair 80 gives 8 * 16 + 0 = 128, and 128 /
        // 255 is about 0.502.
        for (std::size_t i = 1, c = 0; i < s.size(); i += 2, ++c) {
            const int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
            if (hi < 0 || lo < 0)
                return false;
            channels[c] = static_cast<float>(hi * 16 + lo) / 255.0f;
        }
        out = Color(channels[0], channels[1], channels[2], channels[3]);
        return true;
    }
    if (value.IsArray() && (value.Size() == 3 || value.Size() == 4)) {
        float channels[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < value.Size(); ++i)
            if (!ReadNumber(value[i], channels[i]))
                return false;
        out = Color(channels[0], channels[1], channels[2], channels[3]);
        return true;
    }
    return false;
}

} // namespace platform
