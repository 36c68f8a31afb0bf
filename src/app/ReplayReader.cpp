/*
 * Loads a replay file into memory and decodes it front to back, returning an error at the first
 * fault found. The header's checksum is compared before its values are decoded, and the blocks are
 * joined into one body before any frame is read from it. One Track passes through every frame,
 * because times and positions are coded as differences from earlier ones; frames can therefore be
 * neither skipped nor read out of order. The events of all frames land in one vector, and each
 * frame keeps its first index and its count.
 */
#include "app/ReplayReader.h"

#include "app/ReplayCodec.h"

#include <cstring>
#include <fstream>
#include <iterator>

using platform::Error;
using platform::Result;

namespace {

// Lowest byte first: 78 56 34 12 reads as 0x12345678. Past the end the bytes read as zero and
// in.failed is set, so a caller that has not checked the room must look at that flag.
std::uint32_t ReadCrc(ReplayCodec::Cursor &in) {
    std::uint32_t crc = 0;
    for (int i = 0; i < 4; ++i)
        crc |= static_cast<std::uint32_t>(in.Byte()) << (8 * i);
    return crc;
}

} // namespace

Result<Replay> ReplayReader::Read(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return Error{path + ": no such replay, or it cannot be read"};
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto fault = [&](const std::string &what) { return Error{path + ": " + what}; };

    constexpr std::size_t kMagicSize = sizeof ReplayCodec::kMagic;
    // The one extra byte is the format version. The size is tested first, so neither memcmp nor
    // the read of bytes[kMagicSize] goes past a short file.
    if (bytes.size() < kMagicSize + 1 || std::memcmp(bytes.data(), ReplayCodec::kMagic, kMagicSize) != 0)
        return fault("not a replay file (bad header)");
    const std::uint8_t format = bytes[kMagicSize];
    if (format < ReplayCodec::kFirstFormatVersion || format > ReplayCodec::kFormatVersion)
        return fault("replay format " + std::to_string(format) + " is not one this program reads (it reads " +
                     std::to_string(ReplayCodec::kFirstFormatVersion) + " to " +
                     std::to_string(ReplayCodec::kFormatVersion) + ")");
    ReplayCodec::Cursor in{bytes.data() + kMagicSize + 1, bytes.data() + bytes.size()};
    const std::uint64_t headerSize = in.Varint();
    if (in.failed || headerSize + 4 > static_cast<std::uint64_t>(in.end - in.at))
        return fault("damaged replay: bad header (cut off)");
    ReplayCodec::Cursor headerIn{in.at, in.at + headerSize};
    in.at += headerSize;
    // Taken before DecodeHeader moves headerIn forward.
    const std::uint32_t headerCrc = ReplayCodec::Crc32(0, headerIn.at, static_cast<std::size_t>(headerSize));
    Replay replay;
    if (ReadCrc(in) != headerCrc || !ReplayCodec::DecodeHeader(headerIn, replay.header))
        return fault("damaged replay: bad header (checksum or values)");

    // Format 1 has its frames bare in the file; later ones in checked blocks, unpacked here into one body.
    std::vector<std::uint8_t> body;
    if (format >= 2) {
        for (int block = 1;; ++block) {
            // Each call appends to body and moves in past one block. At End, in stands at the
            // frame count.
            const ReplayCodec::BlockRead read = ReplayCodec::DecodeBlock(in, body);
            if (read == ReplayCodec::BlockRead::End)
                break;
            const std::string which = "block " + std::to_string(block) + " of its frames";
            if (read == ReplayCodec::BlockRead::Truncated)
                return fault("truncated replay: it ends in " + which + ", before its end mark");
            if (read == ReplayCodec::BlockRead::Damaged)
                return fault("damaged replay: " + which + " does not match its checksum");
            if (read == ReplayCodec::BlockRead::Unpackable)
                return fault("damaged replay: " + which + " does not unpack");
        }
    }
    // In format 1 this is a copy of in, which itself stays at the first frame until it is caught
    // up below.
    ReplayCodec::Cursor framesIn = format >= 2 ? ReplayCodec::Cursor{body.data(), body.data() + body.size()} : in;
    ReplayCodec::Track track;
    track.format = format;
    for (;;) {
        float delta = 0.0f;
        std::size_t count = 0;
        // False means the end mark or a fault; framesIn.failed tells them apart after the loop.
        if (!ReplayCodec::DecodeFrameStart(track, framesIn, delta, count))
            break;
        // The index where this frame's events start: after frames of 3 and 2 events, the next one
        // gets 5. The count stays 0 until all its events have been decoded.
        ReplayFrame frame{delta, static_cast<std::uint32_t>(replay.events.size()), 0};
        // count comes from the file, so nothing is reserved by it and the loop stops once the
        // cursor fails.
        for (std::size_t i = 0; i < count && !framesIn.failed; ++i) {
            InputEvent event;
            if (!ReplayCodec::DecodeEvent(track, framesIn, event)) {
                // Puts a refused event on the same flag as a failed read, which the checks below
                // go by.
                framesIn.failed = true;
                break;
            }
            replay.events.push_back(event);
        }
        if (framesIn.failed)
            break;
        frame.eventCount = static_cast<std::uint32_t>(count);
        replay.frames.push_back(frame);
    }
    const auto framesRead = std::to_string(replay.frames.size());
    // A failure with no bytes left is reported as frames that stop early, any other as an
    // unreadable frame. In format 2 the blocks have already passed their checks, so the file is
    // called damaged, not truncated.
    if (framesIn.failed && framesIn.AtEnd())
        return fault(format >= 2
                         ? "damaged replay: its frames stop after frame " + framesRead + ", before their end mark"
                         : "truncated replay: it ends after frame " + framesRead + ", before its end mark");
    if (framesIn.failed)
        return fault("damaged replay: unreadable frame " + std::to_string(replay.frames.size() + 1));
    if (format >= 2) {
        if (!framesIn.AtEnd())
            return fault("damaged replay: bytes after its end mark");
    } else {
        in = framesIn;
    }
    const std::uint64_t frames = in.Varint();
    // Measured between the count and the checksum, since the checksum covers the count but not
    // itself.
    const std::size_t checked = static_cast<std::size_t>(in.at - bytes.data());
    const std::uint32_t crc = ReadCrc(in);
    // Comes before the comparisons, because a cut-off count or checksum reads zeros and would be
    // reported as a mismatch.
    if (in.failed)
        return fault("truncated replay: cut off in its end mark after frame " + framesRead);
    if (frames != replay.frames.size())
        return fault("damaged replay: " + framesRead + " frames where its end mark counts " + std::to_string(frames));
    if (crc != ReplayCodec::Crc32(0, bytes.data(), checked))
        return fault("damaged replay: the checksum does not match its bytes");
    if (!in.AtEnd())
        return fault("damaged replay: bytes after its end mark");
    return replay;
}
