#include "recorder.h"

#include <cstdio>

namespace tvksim {

namespace {

bool OpenFor(tvk::File& file, const std::string& path, std::string& error) {
    if (path.empty()) return true;
    file = tvk::OpenFile(path, "wb");
    if (!file) error = "cannot create " + path;
    return static_cast<bool>(file);
}

void Write(const tvk::File& file, const void* data, std::size_t size) {
    if (!file) return;
    std::fwrite(data, 1, size, file.get());
    std::fflush(file.get());
}

}  // namespace

std::string FrameLogLine(std::int64_t milliseconds, const tvk::DisplayFrame& frame) {
    static constexpr char Digits[] = "0123456789abcdef";
    std::string line = std::to_string(milliseconds) + ' ';
    for (const tvk::ColumnByte column : frame) {
        line += Digits[column >> 4];
        line += Digits[column & 0x0F];
    }
    line += '\n';
    return line;
}

bool Recorder::Open(const std::string& recordPath, const std::string& logPath, std::string& error) {
    return OpenFor(record_, recordPath, error) && OpenFor(log_, logPath, error);
}

void Recorder::RecordBytes(std::span<const tvk::ColumnByte> bytes) {
    Write(record_, bytes.data(), bytes.size());
}

void Recorder::LogFrame(std::int64_t milliseconds, const tvk::DisplayFrame& frame) {
    const std::string line = FrameLogLine(milliseconds, frame);
    Write(log_, line.data(), line.size());
}

}  // namespace tvksim
