#pragma once

// What the simulator writes down: the raw byte stream and a log of the frames.

#include <cstdint>
#include <span>
#include <string>

#include "tvk/display.h"
#include "tvk/files.h"

namespace tvksim {

// One log line: the milliseconds since the simulator started, a space, the frame's 180 bytes
// as 360 lower-case hex digits, and a newline.
std::string FrameLogLine(std::int64_t milliseconds, const tvk::DisplayFrame& frame);

class Recorder {
  public:
    // Either path may be empty: that record is not kept. False, with `error` set, when a file
    // cannot be created.
    bool Open(const std::string& recordPath, const std::string& logPath, std::string& error);

    void RecordBytes(std::span<const tvk::ColumnByte> bytes);
    void LogFrame(std::int64_t milliseconds, const tvk::DisplayFrame& frame);

  private:
    // Flushed at every write, so that the files are whole whenever the simulator is stopped.
    tvk::File record_;
    tvk::File log_;
};

}  // namespace tvksim
