#pragma once

// What the simulator writes down: the raw byte stream and a log of the frames.

#include <cstdint>
#include <span>
#include <string>

#include "tvk/display.h"
#include "tvk/files.h"
#include "tvk/result.h"

namespace tvksim {

// A file that cannot be created; the system's errno is kept.
enum class RecorderError { CannotCreate };

// One log line: the milliseconds since the simulator started, a space, the frame's 180 bytes
// as 360 lower-case hex digits, and a newline.
std::string FrameLogLine(std::int64_t milliseconds, const tvk::DisplayFrame& frame);

class Recorder {
  public:
    // Either path may be empty: that record is not kept.
    tvk::Result<void, RecorderError> Open(const std::string& recordPath,
                                          const std::string& logPath);

    // A failed write (a full disk, say) is reported on standard error once for its file, which
    // is closed; the simulator goes on without it.
    void RecordBytes(std::span<const tvk::ColumnByte> bytes);
    void LogFrame(std::int64_t milliseconds, const tvk::DisplayFrame& frame);

    // Whether any write has failed.
    bool WriteFailed() const { return writeFailed_; }

  private:
    struct Output {
        tvk::File file;
        std::string path;
    };

    void Write(Output& output, const void* data, std::size_t size);

    // Flushed at every write, so that the files are whole whenever the simulator is stopped.
    Output record_;
    Output log_;
    bool writeFailed_ = false;
};

}  // namespace tvksim
