#pragma once
// The bytes of a replay file, written and read in one place.
//
//   "ARENARPL", format version (one byte)
//   header size (varint), header, CRC-32 of the header
//   blocks: raw size (varint, at least 1), packed size (varint), the packed bytes (a zlib stream), CRC-32 of the
//     block from its raw size on
//   0 (no more blocks), the frame count (varint) and the CRC-32 of every byte before it
//
// The blocks' raw bytes, joined, are the frames and then the end mark; a block may end anywhere in a frame. Each
// block is checked before it is unpacked, so the unpacker only ever sees bytes the writer made. Format 1, still
// read, has the frames and end mark bare where the blocks are, and off-grid positions as plain floats.
//
// Integers are LEB128 varints, signed ones zigzag-coded first; floats are their four bytes, little-endian. A frame
// is a tag byte (how its time is coded in the low two bits, its event count above them: 63 means the count goes on
// in a varint) followed by the time and the events; in format 2 a frame with no events and a time a few
// tenth-milliseconds from the last is its tag alone (the end mark's two bits with the step above them). A frame time is
// either the previous one again, a whole number of tenth-milliseconds coded as the difference from the last such
// number, or a float. Pointer positions on a sixteenth-pixel grid are coded as differences from the previous position,
// others (a bot's drags) as the difference of their float's bits from the previous off-grid position's, which a steady
// drag keeps small. Every coding is exact: playback hands the engine the very bits it was given.

#include "app/InputEvent.h"
#include "app/ReplayHeader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ReplayCodec {
public:
    static constexpr char kMagic[8] = {'A', 'R', 'E', 'N', 'A', 'R', 'P', 'L'};
    static constexpr std::uint8_t kFormatVersion = 2;
    // The oldest format this program still plays.
    static constexpr std::uint8_t kFirstFormatVersion = 1;
    // The raw frame bytes the writer packs into one block: about the deflate window, so little is lost by starting
    // each block afresh, and a block is packed a few times a minute at most.
    static constexpr std::size_t kBlockBytes = 32 * 1024;
    // A block's raw size past this is damage (no writer makes one), not a reason to allocate.
    static constexpr std::size_t kLargestBlock = 1 << 20;

    // What coding a frame's bytes leans on from the frames before it.
    struct Track {
        std::uint8_t format = kFormatVersion;
        std::uint32_t deltaBits = 0;
        bool hasDelta = false;
        std::int64_t ticks = 0;
        std::int32_t gridX = 0, gridY = 0;
        std::uint32_t floatBitsX = 0, floatBitsY = 0; // the last off-grid pointer position (format 2)
    };

    enum class BlockRead { Block, End, Truncated, Damaged, Unpackable };

    // Reads bytes front to back; any read past the end or any malformed value sets failed and reads zero.
    struct Cursor {
        const std::uint8_t *at = nullptr;
        const std::uint8_t *end = nullptr;
        bool failed = false;

        std::uint8_t Byte();
        std::uint64_t Varint();
        std::int64_t Signed();
        float Float();
        std::string String();
        bool AtEnd() const { return at == end; }
    };

    static void PutVarint(std::vector<std::uint8_t> &out, std::uint64_t value);
    static void PutSigned(std::vector<std::uint8_t> &out, std::int64_t value);
    static void PutFloat(std::vector<std::uint8_t> &out, float value);
    static void PutString(std::vector<std::uint8_t> &out, const std::string &text);
    static std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t *data, std::size_t size);

    static void EncodeHeader(const ReplayHeader &header, std::vector<std::uint8_t> &out);
    static bool DecodeHeader(Cursor &in, ReplayHeader &header);

    static void EncodeEvent(Track &track, const InputEvent &event, std::vector<std::uint8_t> &out);
    static bool DecodeEvent(Track &track, Cursor &in, InputEvent &event);

    static void EncodeFrameStart(Track &track, float delta, std::size_t eventCount, std::vector<std::uint8_t> &out);
    static void EncodeEnd(std::vector<std::uint8_t> &out);
    // False at the end mark (or on a fault, which sets the cursor's failed).
    static bool DecodeFrameStart(Track &track, Cursor &in, float &delta, std::size_t &eventCount);

    // Packs raw frame bytes into one block appended to out; false (out as it was) when they cannot be packed.
    [[nodiscard]] static bool EncodeBlock(const std::uint8_t *raw, std::size_t size, std::vector<std::uint8_t> &out);
    // The no-more-blocks mark.
    static void EncodeBlocksEnd(std::vector<std::uint8_t> &out);
    // Checks and unpacks the next block onto the end of body; End at the no-more-blocks mark.
    static BlockRead DecodeBlock(Cursor &in, std::vector<std::uint8_t> &body);
};
