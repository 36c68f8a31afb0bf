#include "platform/physics/bullet/ContactOrder.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace platform::bullet {
namespace {

// Low half (the second serial) first: the last passes decide the order by the first serial.
unsigned Digit(std::uint64_t key, int pass, int serialBytes) {
    const int shift = pass < serialBytes ? 8 * pass : 32 + 8 * (pass - serialBytes);
    return static_cast<unsigned>(key >> shift) & 0xffu;
}

} // namespace

// A radix sort over the bytes serials use (digits the same in every key are skipped): thousands of crowd contacts
// sort every step.
void ContactOrder::SortUnique(std::vector<ContactPair> &pairs, std::uint32_t highestSerial) {
    const std::size_t count = pairs.size();
    if (count > 1) {
        int serialBytes = 1;
        while (serialBytes < 4 && (highestSerial >> (8 * serialBytes)) != 0)
            ++serialBytes;
        const int passes = 2 * serialBytes;
        // One counting pass for every digit, then one scatter per digit that is not the same everywhere.
        std::size_t counts[8][256] = {};
        for (const ContactPair &pair : pairs)
            for (int pass = 0; pass < passes; ++pass)
                ++counts[pass][Digit(pair.key, pass, serialBytes)];
        // Only ever grown: growing from a small size would allocate exactly what each step needs.
        if (_scratch.size() < count)
            _scratch.resize(count);
        ContactPair *from = pairs.data();
        ContactPair *to = _scratch.data();
        for (int pass = 0; pass < passes; ++pass) {
            std::size_t *offsets = counts[pass];
            if (offsets[Digit(from[0].key, pass, serialBytes)] == count)
                continue;
            std::size_t sum = 0;
            for (int digit = 0; digit < 256; ++digit) {
                const std::size_t here = offsets[digit];
                offsets[digit] = sum;
                sum += here;
            }
            for (std::size_t i = 0; i < count; ++i)
                to[offsets[Digit(from[i].key, pass, serialBytes)]++] = from[i];
            std::swap(from, to);
        }
        if (from != pairs.data())
            std::copy(from, from + count, pairs.data());
    }
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [](const ContactPair &x, const ContactPair &y) { return x.key == y.key; }),
                pairs.end());
}

} // namespace platform::bullet
