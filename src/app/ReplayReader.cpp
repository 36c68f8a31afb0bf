#include "app/ReplayReader.h"

#include "app/ReplayCodec.h"

#include <cstring>
#include <fstream>
#include <iterator>

using platform::Error;
using platform::Result;

namespace {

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
    if (bytes.size() < kMagicSize + 1 || std::memcmp(bytes.data(), ReplayCodec::kMagic, kMagicSize) != 0)
        return fault("not a replay file (bad header)");
    if (bytes[kMagicSize] != ReplayCodec::kFormatVersion)
        return fault("replay format " + std::to_string(bytes[kMagicSize]) +
                     " is not one this program reads (it reads " + std::to_string(ReplayCodec::kFormatVersion) + ")");
    ReplayCodec::Cursor in{bytes.data() + kMagicSize + 1, bytes.data() + bytes.size()};
    const std::uint64_t headerSize = in.Varint();
    if (in.failed || headerSize + 4 > static_cast<std::uint64_t>(in.end - in.at))
        return fault("damaged replay: bad header (cut off)");
    ReplayCodec::Cursor headerIn{in.at, in.at + headerSize};
    in.at += headerSize;
    const std::uint32_t headerCrc = ReplayCodec::Crc32(0, headerIn.at, static_cast<std::size_t>(headerSize));
    Replay replay;
    if (ReadCrc(in) != headerCrc || !ReplayCodec::DecodeHeader(headerIn, replay.header))
        return fault("damaged replay: bad header (checksum or values)");

    ReplayCodec::Track track;
    for (;;) {
        float delta = 0.0f;
        std::size_t count = 0;
        if (!ReplayCodec::DecodeFrameStart(track, in, delta, count))
            break;
        ReplayFrame frame{delta, static_cast<std::uint32_t>(replay.events.size()), 0};
        for (std::size_t i = 0; i < count && !in.failed; ++i) {
            InputEvent event;
            if (!ReplayCodec::DecodeEvent(track, in, event)) {
                in.failed = true;
                break;
            }
            replay.events.push_back(event);
        }
        if (in.failed)
            break;
        frame.eventCount = static_cast<std::uint32_t>(count);
        replay.frames.push_back(frame);
    }
    const auto framesRead = std::to_string(replay.frames.size());
    if (in.failed && in.AtEnd())
        return fault("truncated replay: it ends after frame " + framesRead + ", before its end mark");
    if (in.failed)
        return fault("damaged replay: unreadable frame " + std::to_string(replay.frames.size() + 1));
    const std::uint64_t frames = in.Varint();
    const std::size_t checked = static_cast<std::size_t>(in.at - bytes.data());
    const std::uint32_t crc = ReadCrc(in);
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
