/*
 * Moves hand the descriptor on and leave -1 behind, so one object at a time has it to close.
 */
#pragma once

// A POSIX file descriptor that closes itself at the end of its scope.

#include <unistd.h>

#include <utility>

namespace tvk::detail {

class FileDescriptor {
  public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        // Without this check a self-move would close the descriptor and end up holding -1.
        if (this != &other) {
            Reset();
            fd_ = other.Release();
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    int Get() const { return fd_; }
    // From here on the caller must close the returned descriptor.
    int Release() { return std::exchange(fd_, -1); }
    void Reset() {
        // 0 is a valid descriptor; only negatives are skipped.
        if (fd_ >= 0) close(std::exchange(fd_, -1));
    }

  private:
    int fd_ = -1;
};

}  // namespace tvk::detail
