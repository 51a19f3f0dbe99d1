#pragma once

// The simulator's end of the serial line: a new pseudo-terminal whose other side the programs
// open as their port, or an existing serial device. Bytes are taken no sooner than a wire at the
// given baud rate would have carried them in full.

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>

#include "tvk/detail/file_descriptor.h"
#include "tvk/line_clock.h"
#include "tvk/port.h"
#include "tvk/result.h"

namespace tvksim {

// Why there is no line: it cannot be opened, or its link cannot be made. The system's errno is
// kept when it gave one.
enum class LineError { CannotOpen, CannotLink };

class SimLine {
  public:
    // A new pseudo-terminal; the programs open Path().
    static tvk::Result<SimLine, LineError> OpenPseudoTerminal(int baudRate);
    // An existing serial device, opened exclusively with the display's line settings.
    static tvk::Result<SimLine, LineError> OpenDevice(const std::string& path, int baudRate);

    // What the sending programs open.
    const std::string& Path() const { return path_; }
    // Becomes readable when bytes wait.
    int ReadFd() const;

    enum class ReadResult { Bytes, Nothing, Throttled, Gone };
    struct Taken {
        ReadResult result;
        std::size_t count = 0;
        bool moreWaiting = false;  // bytes are still queued on the line after this read
    };
    // Takes waiting bytes into `buffer`, no more than the wire could have carried by now.
    Taken Read(std::span<tvk::ColumnByte> buffer);
    // How long until the wire will have carried enough bytes for a throttled read to take
    // (a UART's trigger level, or the bytes that are waiting, whichever is fewer).
    tvk::LineClock::Clock::duration UntilNextRead() const;

  private:
    SimLine(std::string path, int baudRate) : path_(std::move(path)), line_(baudRate) {}

    std::string path_;
    tvk::detail::FileDescriptor master_;  // the pseudo-terminal's reading side
    tvk::detail::FileDescriptor keeper_;  // its port side, held so the line never hangs up
    tvk::DisplayPort device_;
    tvk::LineClock line_;  // for the wire time of a byte
    // The run of bytes on the wire now: when its first was seen and how many were taken since.
    // It goes on while bytes stay queued.
    bool inRun_ = false;
    tvk::LineClock::Clock::time_point runStart_{};
    std::int64_t runTaken_ = 0;
    std::int64_t throttledWaiting_ = 0;  // bytes waiting when a read was last throttled
};

// A symbolic link to the line's path that is removed again when this goes.
class LineLink {
  public:
    // Replaces an old symbolic link at `link`; refuses to replace anything else.
    static tvk::Result<LineLink, LineError> Create(const std::filesystem::path& link,
                                                   const std::string& target);
    ~LineLink();
    LineLink(LineLink&& other) noexcept;
    LineLink& operator=(LineLink&& other) noexcept;

  private:
    LineLink(std::filesystem::path link, std::string target)
        : link_(std::move(link)), target_(std::move(target)) {}
    void Remove();

    std::filesystem::path link_;
    std::string target_;
};

}  // namespace tvksim
