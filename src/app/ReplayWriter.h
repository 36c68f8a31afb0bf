#pragma once
// Writes a replay as the launch goes: the header at once, each frame's time and events as the frame starts, packed
// a block at a time once a block's worth has gathered, the last block, the end mark and checksum when it finishes.
// A file that cannot be written warns once; the game goes on without it. Frames allocate nothing: they are coded
// into buffers kept from frame to frame; only packing a block (a few times a minute at most) does.

#include "app/InputEvent.h"
#include "app/ReplayCodec.h"
#include "app/ReplayHeader.h"
#include "platform/core/Result.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class ReplayWriter {
public:
    ReplayWriter(std::string path, const ReplayHeader &header);
    ~ReplayWriter();
    ReplayWriter(const ReplayWriter &) = delete;
    ReplayWriter &operator=(const ReplayWriter &) = delete;

    // An event handed to the engine for the coming frame.
    void Add(const InputEvent &event);
    // The coming frame runs with this time: it and the events since the last frame are written.
    void EndFrame(float delta);
    // The end mark and checksum; the file is complete. Later calls do nothing.
    void Finish();
    // A complete replay of the launch so far at `path` (the page's download while the launch goes on); the
    // recording carries on.
    [[nodiscard]] platform::Result<void> CopySoFar(const std::string &path);

    bool Failed() const { return _failed; }
    const std::string &Path() const { return _path; }
    std::int64_t Frames() const { return _frames; }

private:
    struct FileCloser {
        void operator()(std::FILE *file) const { std::fclose(file); }
    };
    void Write(const std::vector<std::uint8_t> &bytes);
    void WriteBlock();
    void Fail(const std::string &why);

    std::string _path;
    std::unique_ptr<std::FILE, FileCloser> _file;
    bool _failed = false;
    bool _finished = false;
    std::uint32_t _crc = 0;
    std::int64_t _frames = 0;
    ReplayCodec::Track _track;
    std::vector<std::uint8_t> _eventBytes;
    std::vector<std::uint8_t> _frameBytes; // the frames not yet packed
    std::vector<std::uint8_t> _blockBytes;
    std::size_t _eventCount = 0;
    // The last event, while it is a move that the next move of its source may replace (see Add).
    bool _lastIsMove = false;
    platform::PointerInput::Source _lastMoveSource = 0;
    std::size_t _lastEventOffset = 0;
    ReplayCodec::Track _trackBeforeLast;
};
