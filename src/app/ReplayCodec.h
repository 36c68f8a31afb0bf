#pragma once
// The bytes of a replay file, written and read in one place.
//
//   "ARENARPL", format version (one byte)
//   header size (varint), header, CRC-32 of the header
//   frames, then the end mark, the frame count (varint) and the CRC-32 of every byte before it
//
// Integers are LEB128 varints, signed ones zigzag-coded first; floats are their four bytes, little-endian. A frame
// is a tag byte (how its time is coded in the low two bits, its event count above them: 63 means the count goes on
// in a varint) followed by the time and the events. A frame time is either the previous one again, a whole number
// of tenth-milliseconds coded as the difference from the last such number, or a float. Pointer positions on a
// sixteenth-pixel grid are coded as differences from the previous position, others as floats. Every coding is
// exact: playback hands the engine the very bits it was given.

#include "app/InputEvent.h"
#include "app/ReplayHeader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ReplayCodec {
public:
    static constexpr char kMagic[8] = {'A', 'R', 'E', 'N', 'A', 'R', 'P', 'L'};
    static constexpr std::uint8_t kFormatVersion = 1;

    // What coding a frame's bytes leans on from the frames before it.
    struct Track {
        std::uint32_t deltaBits = 0;
        bool hasDelta = false;
        std::int64_t ticks = 0;
        std::int32_t gridX = 0, gridY = 0;
    };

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
};
