/*
 * Records frames to a replay file while they are played. Add codes events into _eventBytes,
 * EndFrame moves them behind a frame start into _frameBytes, and WriteBlock packs those to the
 * file once enough have gathered. Finish adds the end mark, frame count and checksum. _track holds
 * what the next event or frame is coded against, and _crc runs over the bytes Write has put in the
 * file. The first failure closes the file and sets _failed, after which recording calls do
 * nothing.
 */
#include "app/ReplayWriter.h"

#include "platform/core/Log.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

using platform::Log;

namespace {

// Room set aside ahead, not a limit: a longer frame makes the vectors grow.
constexpr std::size_t kReservedFrameBytes = 4096;
// Fixed-code deflate spends at most nine bits on a byte.
constexpr std::size_t kReservedBlockBytes = ReplayCodec::kBlockBytes + ReplayCodec::kBlockBytes / 8 + 64;

} // namespace

ReplayWriter::ReplayWriter(std::string path, const ReplayHeader &header) : _path(std::move(path)) {
    _eventBytes.reserve(kReservedFrameBytes);
    _frameBytes.reserve(ReplayCodec::kBlockBytes + kReservedFrameBytes);
    // Comes to 32768 + 4096 + 64 = 36928 bytes.
    _blockBytes.reserve(kReservedBlockBytes);
    _file.reset(std::fopen(_path.c_str(), "wb"));
    if (!_file) {
        Fail(std::strerror(errno));
        return;
    }
    std::vector<std::uint8_t> start(std::begin(ReplayCodec::kMagic), std::end(ReplayCodec::kMagic));
    start.push_back(ReplayCodec::kFormatVersion);
    std::vector<std::uint8_t> headerBytes;
    ReplayCodec::EncodeHeader(header, headerBytes);
    ReplayCodec::PutVarint(start, headerBytes.size());
    start.insert(start.end(), headerBytes.begin(), headerBytes.end());
    const std::uint32_t headerCrc = ReplayCodec::Crc32(0, headerBytes.data(), headerBytes.size());
    for (int i = 0; i < 4; ++i)
        start.push_back(static_cast<std::uint8_t>(headerCrc >> (8 * i)));
    Write(start);
}

ReplayWriter::~ReplayWriter() {
    Finish();
}

// Only the first failure is logged. _failed must be set along with the reset, as it is what keeps
// the other methods from using the null _file.
void ReplayWriter::Fail(const std::string &why) {
    if (!_failed)
        Log::Warning("replay", _path + ": cannot be written (" + why + "); this run is not recorded");
    _failed = true;
    _file.reset();
}

void ReplayWriter::Write(const std::vector<std::uint8_t> &bytes) {
    if (_failed || bytes.empty())
        return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), _file.get()) != bytes.size()) {
        Fail(std::strerror(errno));
        return;
    }
    // Counted only after a full write, so _crc matches the file's contents; CopySoFar carries on
    // from it.
    _crc = ReplayCodec::Crc32(_crc, bytes.data(), bytes.size());
}

void ReplayWriter::WriteBlock() {
    if (_failed || _frameBytes.empty())
        return;
    // A frame past the largest block (no player makes one) goes in pieces: a block may end anywhere.
    for (std::size_t at = 0; at < _frameBytes.size() && !_failed; at += ReplayCodec::kLargestBlock) {
        _blockBytes.clear();
        // 2500000 bytes would go as 1048576, 1048576 and 402848.
        const std::size_t size = std::min(ReplayCodec::kLargestBlock, _frameBytes.size() - at);
        if (!ReplayCodec::EncodeBlock(_frameBytes.data() + at, size, _blockBytes)) {
            Fail("its frames could not be packed");
            return;
        }
        Write(_blockBytes);
    }
    _frameBytes.clear();
}

void ReplayWriter::Add(const InputEvent &event) {
    if (_failed || _finished)
        return;
    // Moves of one source in a row leave the pointer queue in the same state as their last finite one alone, so a
    // storm of mouse motion costs one event. A move that is not finite changes nothing at all.
    const bool move = event.kind == InputKind::Move;
    const bool finite = std::isfinite(event.position.x) && std::isfinite(event.position.y);
    // Returns before _lastIsMove is touched, so finite moves on either side of this one still
    // merge.
    if (move && !finite)
        return;
    if (move && _lastIsMove && _lastMoveSource == event.source) {
        // Takes the last move back, bytes and track both. Positions are coded as differences, so
        // with the track left alone the new move would be coded from a position the reader never
        // sees. From grid x 90, moves to 100 and then 130 leave a single +40, not +30.
        _eventBytes.resize(_lastEventOffset);
        _track = _trackBeforeLast;
        --_eventCount;
    }
    _lastIsMove = move;
    _lastMoveSource = event.source;
    _lastEventOffset = _eventBytes.size();
    _trackBeforeLast = _track;
    ReplayCodec::EncodeEvent(_track, event, _eventBytes);
    ++_eventCount;
}

void ReplayWriter::EndFrame(float delta) {
    if (_failed || _finished)
        return;
    // The start holds the event count, known only now, so the events were coded first into their
    // own buffer. The reader decodes the start before the events, so the two codings must not lean
    // on the same Track fields.
    ReplayCodec::EncodeFrameStart(_track, delta, _eventCount, _frameBytes);
    _frameBytes.insert(_frameBytes.end(), _eventBytes.begin(), _eventBytes.end());
    if (_frameBytes.size() >= ReplayCodec::kBlockBytes)
        WriteBlock();
    _eventBytes.clear();
    _eventCount = 0;
    // Stops the next frame's first move from replacing this frame's last, whose bytes have left
    // _eventBytes. Going back to _trackBeforeLast would also undo the time just coded.
    _lastIsMove = false;
    ++_frames;
}

// Runs once; the destructor's call returns at once if the file was finished earlier. Events added
// since the last EndFrame are not written.
void ReplayWriter::Finish() {
    if (_failed || _finished)
        return;
    _finished = true;
    ReplayCodec::EncodeEnd(_frameBytes);
    WriteBlock();
    std::vector<std::uint8_t> end;
    ReplayCodec::EncodeBlocksEnd(end);
    ReplayCodec::PutVarint(end, static_cast<std::uint64_t>(_frames));
    Write(end);
    // Write may have failed and closed the file, leaving _file null for the fwrite below.
    if (_failed)
        return;
    const std::vector<std::uint8_t> crc = {static_cast<std::uint8_t>(_crc), static_cast<std::uint8_t>(_crc >> 8),
                                           static_cast<std::uint8_t>(_crc >> 16),
                                           static_cast<std::uint8_t>(_crc >> 24)};
    // Bypasses Write, because the checksum does not cover its own four bytes.
    if (std::fwrite(crc.data(), 1, crc.size(), _file.get()) != crc.size() || std::fflush(_file.get()) != 0) {
        Fail(std::strerror(errno));
        return;
    }
    // Released first so that fclose's result can be seen: buffered bytes may fail to reach the
    // disk as late as this.
    if (std::fclose(_file.release()) != 0)
        Fail(std::strerror(errno));
}

// Makes a complete replay of the frames ended so far while recording goes on. An event whose frame
// has not ended is left out.
platform::Result<void> ReplayWriter::CopySoFar(const std::string &path) {
    const auto fault = [&](const std::string &why) { return platform::Error{path + ": " + why}; };
    if (_failed)
        return fault("no replay to copy: " + _path + " could not be written");
    // Sends the waiting frames out early as a smaller block, then flushes so that the second
    // handle opened below sees them. After Finish there is no open file to flush.
    WriteBlock();
    if (_failed || (!_finished && std::fflush(_file.get()) != 0))
        return fault("no replay to copy: " + _path + " could not be written");
    std::unique_ptr<std::FILE, FileCloser> from(std::fopen(_path.c_str(), "rb"));
    if (!from)
        return fault(_path + " cannot be read back (" + std::strerror(errno) + ")");
    std::vector<std::uint8_t> bytes;
    std::uint8_t chunk[4096];
    for (std::size_t got = 0; (got = std::fread(chunk, 1, sizeof chunk, from.get())) > 0;)
        bytes.insert(bytes.end(), chunk, chunk + got);
    if (!_finished) {
        // What Finish would add, with the checksum carried on from the bytes written so far.
        const std::size_t written = bytes.size();
        std::vector<std::uint8_t> last;
        ReplayCodec::EncodeEnd(last);
        std::vector<std::uint8_t> block;
        // The end mark gets a block of its own in the copy; _frameBytes, _track and _crc stay as
        // they are, so the recording is not ended by it.
        if (!ReplayCodec::EncodeBlock(last.data(), last.size(), block))
            return fault("its end could not be packed");
        bytes.insert(bytes.end(), block.begin(), block.end());
        ReplayCodec::EncodeBlocksEnd(bytes);
        ReplayCodec::PutVarint(bytes, static_cast<std::uint64_t>(_frames));
        const std::uint32_t crc = ReplayCodec::Crc32(_crc, bytes.data() + written, bytes.size() - written);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    }
    // Opened only when all the bytes are ready, since "wb" empties a file already at path.
    std::unique_ptr<std::FILE, FileCloser> to(std::fopen(path.c_str(), "wb"));
    if (!to || std::fwrite(bytes.data(), 1, bytes.size(), to.get()) != bytes.size() || std::fflush(to.get()) != 0)
        return fault(std::string("cannot be written (") + std::strerror(errno) + ")");
    return {};
}
