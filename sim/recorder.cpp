/*
 * Keeps up to two files, the raw bytes and a text line per frame, which share one write path. Open
 * comes first; an output without an open file, whether never asked for or closed after a failure,
 * silently swallows its writes.
 */
#include "recorder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tvksim {

std::string FrameLogLine(std::int64_t milliseconds, const tvk::DisplayFrame& frame) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string line = std::to_string(milliseconds) + ' ';
    for (const tvk::ColumnByte column : frame) {
        // High half first: the byte 0xA5 gives index 10, then 5, and so "a5".
        line += Digits[column >> 4];
        line += Digits[column & 0x0F];
    }
    line += '\n';
    return line;
}

tvk::Result<void, RecorderError> Recorder::Open(const std::string& recordPath,
                                                const std::string& logPath) {
    // The raw record is opened first, so it has already been created or emptied if the log then
    // fails.
    for (auto [output, path] : {std::pair{&record_, &recordPath}, std::pair{&log_, &logPath}}) {
        if (path->empty()) continue;
        output->file = tvk::OpenFile(*path, "wb");
        // Saved at once, since copying the path below may change errno.
        const int error = errno;
        output->path = *path;
        if (!output->file) {
            tvk::Failure<RecorderError> failure{RecorderError::CannotCreate,
                                                "cannot create " + *path, std::strerror(error)};
            failure.systemError = error;
            return failure;
        }
    }
    return {};
}

void Recorder::RecordBytes(std::span<const tvk::ColumnByte> bytes) {
    Write(record_, bytes.data(), bytes.size());
}

void Recorder::LogFrame(std::int64_t milliseconds, const tvk::DisplayFrame& frame) {
    const std::string line = FrameLogLine(milliseconds, frame);
    Write(log_, line.data(), line.size());
}

void Recorder::Write(Output& output, const void* data, std::size_t size) {
    if (!output.file) return;
    // Cleared so that a failure which sets no errno is not reported with a stale one.
    errno = 0;
    if (std::fwrite(data, 1, size, output.file.get()) == size &&
        std::fflush(output.file.get()) == 0) {
        return;
    }
    std::fprintf(stderr, "tvksim: cannot write %s: %s\n", output.path.c_str(),
                 errno != 0 ? std::strerror(errno) : "write failed");
    // Without a file, later writes return at the top, so the message is not repeated.
    output.file.reset();
    writeFailed_ = true;
}

}  // namespace tvksim
