/*
 * Writes a replay's header, frame starts and events as compact bytes and reads them back, and
 * packs such bytes into checksummed deflate blocks. Frame times and pointer positions are stored
 * as steps from the last ones, held in a Track; the reader must go through the same frames and
 * events in the same order as the writer, or its Track drifts and later values come out wrong.
 * Reading goes through a Cursor whose failed flag, once set, stays set and turns further bytes
 * into zeros, so a decoder can read several fields and test once. Any change to an Encode method
 * needs its match in the Decode one.
 */
#include "app/ReplayCodec.h"

#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stb/stb_image.h>

// stb_image_write builds its deflate for PNGs and exports it, but its header declares it only inside the
// implementation; this is that declaration. The result is malloc'd.
extern "C" unsigned char *stbi_zlib_compress(unsigned char *data, int data_len, int *out_len, int quality);

using platform::StoreKind;
using platform::StoreRow;
using platform::StoreValue;

namespace {

// std::bit_cast is missing from the web toolchain's C++ library; a copy of the bytes is the same thing.
std::uint32_t BitsOf(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
float FloatOf(std::uint32_t bits) {
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// The low two bits of a frame's tag byte; the six above hold the event count, or the tick step in
// the one-byte form.
enum DeltaCoding : std::uint8_t { kSameDelta = 0, kTicks = 1, kFloatDelta = 2, kEndMark = 3 };
// The largest number six bits hold. As a count it means that the rest follows as a varint.
constexpr std::uint8_t kInlineCountLimit = 63;
// The end mark's tag with a number above its two bits is a frame with no events whose time is within this many
// tenth-milliseconds of the last whole-tick one: 1..63 above the bits stand for -31..31.
constexpr std::int64_t kShortTickReach = 31;
constexpr double kTicksPerSecond = 10000.0;
// Positions that fall on sixteenths of a pixel are stored as whole numbers: 100.5 becomes 1608.
constexpr float kGridPerPixel = 16.0f;
// Below 2^24 a grid value converts to a float and back exactly.
constexpr std::int64_t kGridLimit = 1 << 24;
// Flags in an event's first byte, above the three bits of its kind. Those three bits leave room
// for one more kind, 7.
constexpr std::uint8_t kFingerFlag = 0x08;
constexpr std::uint8_t kOnGridFlag = 0x10;
constexpr std::size_t kLongestString = 1 << 16;
// stb's effort: the length of the match chains it follows (its PNGs use 8).
constexpr int kPackQuality = 12;

// The table for the common reflected CRC-32, worked out at compile time: each entry is what eight
// single-bit steps make of that byte.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// Writer and reader both get seconds from ticks here. OnTicks relies on it, so another way of
// rounding would change the times of stored replays.
float TicksToSeconds(std::int64_t ticks) {
    return static_cast<float>(static_cast<double>(ticks) / kTicksPerSecond);
}

// True only when the ticks give back the very same float. 0.0167 is 167 ticks and passes; 1/60
// rounds to 167 as well, comes back as 0.0167 and is refused, so it is stored as a float.
bool OnTicks(float delta, std::int64_t &ticks) {
    if (!std::isfinite(delta) || delta < 0.0f || delta > 1000.0f)
        return false;
    ticks = std::llround(static_cast<double>(delta) * kTicksPerSecond);
    return BitsOf(TicksToSeconds(ticks)) == BitsOf(delta);
}

bool OnGrid(float value, std::int32_t &grid) {
    // Negative zero is kept as a float: the grid would give it back as zero.
    if (!std::isfinite(value) || std::signbit(value))
        return false;
    // Multiplying by a power of two loses no digits, so the floor test below sees the exact value.
    const float scaled = value * kGridPerPixel;
    if (scaled >= static_cast<float>(kGridLimit) || std::floor(scaled) != scaled)
        return false;
    grid = static_cast<std::int32_t>(scaled);
    return true;
}

bool OnGrid(platform::Vec2 at, std::int32_t &x, std::int32_t &y) {
    // Set here because OnGrid leaves its output alone when it refuses a value.
    x = y = 0;
    return OnGrid(at.x, x) && OnGrid(at.y, y);
}

} // namespace

// Reading past the end sets failed and gives 0.
std::uint8_t ReplayCodec::Cursor::Byte() {
    if (failed || at == end) {
        failed = true;
        return 0;
    }
    return *at++;
}

// Seven bits a byte, lowest first, with the top bit set while more follow. 64 bits need at most
// ten bytes; an eleventh is refused by the end of the loop.
std::uint64_t ReplayCodec::Cursor::Varint() {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
        const std::uint8_t b = Byte();
        if (failed)
            return 0;
        value |= static_cast<std::uint64_t>(b & 0x7f) << shift;
        if ((b & 0x80) == 0)
            return value;
    }
    failed = true;
    return 0;
}

// Undoes PutSigned: 0, 1, 2, 3 become 0, -1, 1, -2.
std::int64_t ReplayCodec::Cursor::Signed() {
    const std::uint64_t z = Varint();
    return static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
}

float ReplayCodec::Cursor::Float() {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return FloatOf(bits);
}

std::string ReplayCodec::Cursor::String() {
    const std::uint64_t size = Varint();
    // The size is checked against the bytes left before the string is made, so a damaged length
    // neither reads past the end nor asks for a huge block of memory.
    if (failed || size > kLongestString || size > static_cast<std::uint64_t>(end - at)) {
        failed = true;
        return {};
    }
    std::string text(reinterpret_cast<const char *>(at), static_cast<std::size_t>(size));
    at += size;
    return text;
}

// 300 goes out as 0xAC 0x02: its low seven bits with the top bit set, then the remaining 2.
void ReplayCodec::PutVarint(std::vector<std::uint8_t> &out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<std::uint8_t>(value));
}

// Moves the sign to the lowest bit so that small steps either way stay short: -1 becomes 1 and 1
// becomes 2, one byte each, where a plain -1 would take ten.
void ReplayCodec::PutSigned(std::vector<std::uint8_t> &out, std::int64_t value) {
    PutVarint(out, (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
}

// Lowest byte first whatever the machine, and bit for bit, so the float read back is identical.
void ReplayCodec::PutFloat(std::vector<std::uint8_t> &out, float value) {
    const std::uint32_t bits = BitsOf(value);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void ReplayCodec::PutString(std::vector<std::uint8_t> &out, const std::string &text) {
    PutVarint(out, text.size());
    out.insert(out.end(), text.begin(), text.end());
}

// Start with 0. The inversions at both ends cancel between calls, so passing the last result in
// carries on over the next piece of data.
std::uint32_t ReplayCodec::Crc32(std::uint32_t crc, const std::uint8_t *data, std::size_t size) {
    crc = ~crc;
    for (std::size_t i = 0; i < size; ++i)
        crc = kCrcTable[(crc ^ data[i]) & 0xffu] ^ (crc >> 8);
    return ~crc;
}

// The fields have no names or tags in the bytes: their order here is the format, and DecodeHeader
// reads them in the same one.
void ReplayCodec::EncodeHeader(const ReplayHeader &header, std::vector<std::uint8_t> &out) {
    PutString(out, header.programVersion);
    PutString(out, header.contentHash);
    PutVarint(out, header.seed);
    PutVarint(out, static_cast<std::uint64_t>(header.level));
    PutVarint(out, static_cast<std::uint64_t>(header.runs));
    PutFloat(out, header.maxRunSeconds);
    PutString(out, header.social);
    PutVarint(out, static_cast<std::uint64_t>(header.width));
    PutVarint(out, static_cast<std::uint64_t>(header.height));
    PutVarint(out, header.store.size());
    for (const StoreRow &row : header.store) {
        PutString(out, row.key);
        // Tells the reader whether a zigzag integer or four float bytes come next.
        out.push_back(row.value.kind == StoreKind::Int ? 0 : 1);
        if (row.value.kind == StoreKind::Int)
            PutSigned(out, row.value.intValue);
        else
            PutFloat(out, row.value.floatValue);
    }
}

// Takes the whole input as one header: a value out of range, an unknown word or a byte left over
// refuses it.
bool ReplayCodec::DecodeHeader(Cursor &in, ReplayHeader &header) {
    // Reads a number that must fit its limit. A larger one marks the cursor failed, so the result
    // cast below is then of no use.
    const auto small = [&](std::uint64_t limit) {
        const std::uint64_t value = in.Varint();
        if (value > limit)
            in.failed = true;
        return static_cast<int>(value);
    };
    header.programVersion = in.String();
    header.contentHash = in.String();
    header.seed = in.Varint();
    header.level = small(1000);
    header.runs = small(100000);
    header.maxRunSeconds = in.Float();
    header.social = in.String();
    header.width = small(16384);
    header.height = small(16384);
    const int rows = small(100000);
    header.store.clear();
    // The failed test ends the loop early when a damaged count promises more rows than there are
    // bytes.
    for (int i = 0; i < rows && !in.failed; ++i) {
        StoreRow row;
        row.key = in.String();
        const std::uint8_t kind = in.Byte();
        if (kind == 0) {
            const std::int64_t value = in.Signed();
            // Checked at 64 bits, before the cast to int below could cut the value.
            if (value < INT32_MIN || value > INT32_MAX)
                in.failed = true;
            row.value = StoreValue::OfInt(static_cast<int>(value));
        } else if (kind == 1) {
            row.value = StoreValue::OfFloat(in.Float());
        } else {
            in.failed = true;
        }
        header.store.push_back(std::move(row));
    }
    // The finite test comes with the sign test because Float gives back any bit pattern, NaN and
    // infinity among them.
    const bool saneTime = std::isfinite(header.maxRunSeconds) && header.maxRunSeconds >= 0.0f;
    const bool saneSocial = header.social == "ok" || header.social == "fail" || header.social == "slow";
    return !in.failed && in.AtEnd() && saneTime && saneSocial && header.width > 0 && header.height > 0;
}

// One byte for kind and flags, then only the fields that kind uses; the others come back as
// defaults.
void ReplayCodec::EncodeEvent(Track &track, const InputEvent &event, std::vector<std::uint8_t> &out) {
    std::uint8_t head = static_cast<std::uint8_t>(event.kind);
    const bool pointer = event.kind == InputKind::Down || event.kind == InputKind::Move || event.kind == InputKind::Up;
    std::int32_t x = 0, y = 0;
    const bool grid = pointer && OnGrid(event.position, x, y);
    if (pointer && event.source != platform::PointerInput::kMouse)
        head |= kFingerFlag;
    if (grid)
        head |= kOnGridFlag;
    out.push_back(head);
    if (event.kind == InputKind::Key || event.kind == InputKind::KeyUp) {
        PutSigned(out, event.key);
        return;
    }
    if (event.kind == InputKind::Stick) {
        PutFloat(out, event.position.x);
        PutFloat(out, event.position.y);
        return;
    }
    if (event.kind == InputKind::Resize) {
        PutVarint(out, static_cast<std::uint64_t>(event.width));
        PutVarint(out, static_cast<std::uint64_t>(event.height));
        return;
    }
    if (head & kFingerFlag)
        PutSigned(out, event.source);
    // Steps from the last grid position: 100.0 to 100.5 is 1600 to 1608, a step of 8, which fits
    // in one byte.
    if (grid) {
        PutSigned(out, static_cast<std::int64_t>(x) - track.gridX);
        PutSigned(out, static_cast<std::int64_t>(y) - track.gridY);
        track.gridX = x;
        track.gridY = y;
    } else {
        // Off the grid the bits of the floats are subtracted as whole numbers, which is exact and
        // stays small for neighbouring values. Grid and float positions each keep their own last
        // value, and the reader must do the same.
        const std::uint32_t bitsX = BitsOf(event.position.x), bitsY = BitsOf(event.position.y);
        PutSigned(out, static_cast<std::int64_t>(bitsX) - track.floatBitsX);
        PutSigned(out, static_cast<std::int64_t>(bitsY) - track.floatBitsY);
        track.floatBitsX = bitsX;
        track.floatBitsY = bitsY;
    }
}

bool ReplayCodec::DecodeEvent(Track &track, Cursor &in, InputEvent &event) {
    const std::uint8_t head = in.Byte();
    const std::uint8_t kind = head & 0x07;
    // Bits 5 to 7 are not used by any kind, so a byte with one of them set is not an event.
    if (kind > static_cast<std::uint8_t>(InputKind::Stick) || (head & ~0x1f) != 0)
        return false;
    event = InputEvent{};
    event.kind = static_cast<InputKind>(kind);
    if (event.kind == InputKind::Key || event.kind == InputKind::KeyUp) {
        const std::int64_t key = in.Signed();
        event.key = static_cast<int>(key);
        return !in.failed && key >= INT32_MIN && key <= INT32_MAX;
    }
    if (event.kind == InputKind::Stick) {
        event.position.x = in.Float();
        event.position.y = in.Float();
        // NaN fails these comparisons too, so it is refused with the values out of range.
        return !in.failed && std::abs(event.position.x) <= 1.0f && std::abs(event.position.y) <= 1.0f;
    }
    if (event.kind == InputKind::Resize) {
        const std::uint64_t w = in.Varint(), h = in.Varint();
        event.width = static_cast<int>(w);
        event.height = static_cast<int>(h);
        return !in.failed && w >= 1 && h >= 1 && w <= 16384 && h <= 16384;
    }
    if (head & kFingerFlag)
        event.source = in.Signed();
    if (head & kOnGridFlag) {
        const std::int64_t x = track.gridX + in.Signed();
        const std::int64_t y = track.gridY + in.Signed();
        // Only positions that OnGrid could have produced are let through, and the track is moved
        // after the check.
        if (x < 0 || y < 0 || x >= kGridLimit || y >= kGridLimit)
            return false;
        track.gridX = static_cast<std::int32_t>(x);
        track.gridY = static_cast<std::int32_t>(y);
        event.position = {static_cast<float>(x) / kGridPerPixel, static_cast<float>(y) / kGridPerPixel};
    } else if (track.format == 1) {
        // Format 1 holds the floats themselves, so the track's float bits take no part.
        event.position.x = in.Float();
        event.position.y = in.Float();
    } else {
        const std::int64_t x = track.floatBitsX + in.Signed();
        const std::int64_t y = track.floatBitsY + in.Signed();
        // The sum has to be a 32-bit pattern again before it can be turned back into a float.
        if (x < 0 || y < 0 || x > UINT32_MAX || y > UINT32_MAX)
            return false;
        track.floatBitsX = static_cast<std::uint32_t>(x);
        track.floatBitsY = static_cast<std::uint32_t>(y);
        event.position = {FloatOf(track.floatBitsX), FloatOf(track.floatBitsY)};
    }
    return !in.failed;
}

// Picks the shortest form that gives the time back exactly: the same as the last frame, a step in
// ticks, or four bytes of float.
void ReplayCodec::EncodeFrameStart(Track &track, float delta, std::size_t eventCount, std::vector<std::uint8_t> &out) {
    const std::uint32_t bits = BitsOf(delta);
    std::int64_t ticks = 0;
    std::uint8_t coding = kFloatDelta;
    if (track.hasDelta && bits == track.deltaBits)
        coding = kSameDelta;
    else if (OnTicks(delta, ticks))
        coding = kTicks;
    // Means something only for kTicks, which the test below asks for first.
    const std::int64_t tickStep = ticks - track.ticks;
    if (coding == kTicks && eventCount == 0 && tickStep >= -kShortTickReach && tickStep <= kShortTickReach) {
        // A person's quiet frame, the most common of all, in one byte.
        out.push_back(static_cast<std::uint8_t>(kEndMark | ((tickStep + kShortTickReach + 1) << 2)));
        track.ticks = ticks;
        track.deltaBits = bits;
        track.hasDelta = true;
        return;
    }
    // 70 events go out as 63 in the tag and a varint of 7; exactly 63 needs a varint of 0.
    const std::uint8_t inlineCount =
        eventCount < kInlineCountLimit ? static_cast<std::uint8_t>(eventCount) : kInlineCountLimit;
    out.push_back(static_cast<std::uint8_t>(coding | (inlineCount << 2)));
    if (inlineCount == kInlineCountLimit)
        PutVarint(out, eventCount - kInlineCountLimit);
    if (coding == kTicks) {
        PutSigned(out, ticks - track.ticks);
        // Only tick frames move this. After a float frame the next step still counts from the last
        // tick frame, in the reader as well.
        track.ticks = ticks;
    } else if (coding == kFloatDelta) {
        PutFloat(out, delta);
    }
    track.deltaBits = bits;
    track.hasDelta = true;
}

void ReplayCodec::EncodeEnd(std::vector<std::uint8_t> &out) {
    out.push_back(kEndMark);
}

// False means either the end or bad data: in.failed is clear after the end mark and set otherwise.
bool ReplayCodec::DecodeFrameStart(Track &track, Cursor &in, float &delta, std::size_t &eventCount) {
    const std::uint8_t tag = in.Byte();
    if (in.failed)
        return false;
    const std::uint8_t coding = tag & 0x03;
    // The whole byte is compared, since the same two bits with a number above them are a one-byte
    // frame.
    if (tag == kEndMark)
        return false;
    if (coding == kEndMark) {
        // Format 2's one-byte frame: no events, a small step in tenth-milliseconds.
        if (track.format < 2) {
            in.failed = true;
            return false;
        }
        eventCount = 0;
        // Tag 131 holds 32, a step of 0.
        track.ticks += static_cast<std::int64_t>(tag >> 2) - (kShortTickReach + 1);
        delta = TicksToSeconds(track.ticks);
        track.deltaBits = BitsOf(delta);
        track.hasDelta = true;
        return true;
    }
    eventCount = tag >> 2;
    if (eventCount == kInlineCountLimit)
        eventCount += static_cast<std::size_t>(in.Varint());
    if (coding == kSameDelta) {
        // The first frame has no earlier time to repeat.
        if (!track.hasDelta)
            in.failed = true;
        delta = FloatOf(track.deltaBits);
    } else if (coding == kTicks) {
        track.ticks += in.Signed();
        delta = TicksToSeconds(track.ticks);
    } else {
        delta = in.Float();
    }
    if (!std::isfinite(delta) || delta < 0.0f)
        in.failed = true;
    // Kept as bits for every coding, so that a following kSameDelta repeats this time exactly.
    track.deltaBits = BitsOf(delta);
    track.hasDelta = true;
    return !in.failed;
}

// Appends the raw size, the packed size, the packed bytes and a checksum. When it returns false,
// nothing has been added to out.
bool ReplayCodec::EncodeBlock(const std::uint8_t *raw, std::size_t size, std::vector<std::uint8_t> &out) {
    // A raw size of 0 is what EncodeBlocksEnd writes, so an empty block would read as the end of
    // them all.
    if (size == 0 || size > kLargestBlock)
        return false;
    int packedSize = 0;
    // stb reads its input only; its signature predates const.
    unsigned char *packed =
        stbi_zlib_compress(const_cast<unsigned char *>(raw), static_cast<int>(size), &packedSize, kPackQuality);
    if (!packed)
        return false;
    const std::size_t start = out.size();
    PutVarint(out, size);
    PutVarint(out, static_cast<std::uint64_t>(packedSize));
    out.insert(out.end(), packed, packed + packedSize);
    std::free(packed);
    // Covers the two sizes as well as the packed bytes, and starts at this block and not at the
    // beginning of out.
    const std::uint32_t crc = Crc32(0, out.data() + start, out.size() - start);
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return true;
}

void ReplayCodec::EncodeBlocksEnd(std::vector<std::uint8_t> &out) {
    PutVarint(out, 0);
}

// Appends the block's contents to body, so reading the blocks in turn joins them up again. The
// result tells data that stops early from data that is wrong.
ReplayCodec::BlockRead ReplayCodec::DecodeBlock(Cursor &in, std::vector<std::uint8_t> &body) {
    const std::uint8_t *start = in.at;
    const std::uint64_t rawSize = in.Varint();
    // A failed number with the cursor at the end ran out of bytes; with bytes left over, it was
    // longer than a varint can be.
    if (in.failed)
        return in.AtEnd() ? BlockRead::Truncated : BlockRead::Damaged;
    if (rawSize == 0)
        return BlockRead::End;
    const std::uint64_t packedSize = in.Varint();
    if (in.failed)
        return in.AtEnd() ? BlockRead::Truncated : BlockRead::Damaged;
    if (packedSize + 4 > static_cast<std::uint64_t>(in.end - in.at)) {
        in.failed = true;
        return BlockRead::Truncated;
    }
    const std::uint8_t *packed = in.at;
    in.at += packedSize;
    std::uint32_t crc = 0;
    for (int i = 0; i < 4; ++i)
        crc |= static_cast<std::uint32_t>(in.Byte()) << (8 * i);
    // Checked before unpacking, so that rawSize is known to be within bounds when body grows by
    // it.
    if (crc != Crc32(0, start, static_cast<std::size_t>(packed + packedSize - start)) || rawSize > kLargestBlock ||
        packedSize > static_cast<std::uint64_t>(INT_MAX)) {
        in.failed = true;
        return BlockRead::Damaged;
    }
    const std::size_t offset = body.size();
    body.resize(offset + static_cast<std::size_t>(rawSize));
    const int unpacked =
        stbi_zlib_decode_buffer(reinterpret_cast<char *>(body.data() + offset), static_cast<int>(rawSize),
                                reinterpret_cast<const char *>(packed), static_cast<int>(packedSize));
    // stb returns the bytes written, or -1 when it cannot unpack; anything but the promised size
    // is refused.
    if (unpacked != static_cast<int>(rawSize)) {
        in.failed = true;
        return BlockRead::Unpackable;
    }
    return BlockRead::Block;
}
