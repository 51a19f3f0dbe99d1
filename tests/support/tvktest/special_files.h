#pragma once

// The unusual places a program may be asked to read or write: device nodes, FIFOs and a small
// file system that fills up. Tests run as root make them for real in their temporary folder.

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

namespace tvktest {

// A character device at `path` with the numbers of `model` ("/dev/null", "/dev/full"), so that
// no test ever writes to the real one. False when it cannot be made (not root, say).
inline bool MakeDeviceLike(const std::filesystem::path& path, const char* model) {
    struct stat info {};
    return stat(model, &info) == 0 && S_ISCHR(info.st_mode) &&
           mknod(path.c_str(), S_IFCHR | 0666, info.st_rdev) == 0;
}

inline bool IsCharacterDevice(const std::filesystem::path& path) {
    return std::filesystem::is_character_file(std::filesystem::symlink_status(path));
}

inline bool IsFifo(const std::filesystem::path& path) {
    return std::filesystem::is_fifo(std::filesystem::symlink_status(path));
}

// A FIFO with a reader waiting on it, so that a writer's open goes through. Whatever is written
// waits in the FIFO (up to 64 KiB) until Drain() takes it, after the writer has finished.
class ReadFifo {
  public:
    explicit ReadFifo(const std::filesystem::path& path) {
        if (mkfifo(path.c_str(), 0666) == 0) fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    }
    ~ReadFifo() {
        if (fd_ >= 0) close(fd_);
    }
    ReadFifo(const ReadFifo&) = delete;
    ReadFifo& operator=(const ReadFifo&) = delete;

    bool IsOpen() const { return fd_ >= 0; }

    std::string Drain() {
        std::string bytes;
        char chunk[4096];
        ssize_t got;
        while ((got = read(fd_, chunk, sizeof chunk)) > 0) bytes.append(chunk, std::size_t(got));
        return bytes;
    }

  private:
    int fd_ = -1;
};

// A 1 MiB tmpfs mounted on `folder` (made if missing) for the object's lifetime.
class SmallTmpfs {
  public:
    explicit SmallTmpfs(const std::filesystem::path& folder) : folder_(folder) {
        std::filesystem::create_directories(folder_);
        if (mount("tvk-test", folder_.c_str(), "tmpfs", 0, "size=1m") == 0) {
            mounted_ = true;
        } else {
            reason_ = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
        }
    }
    ~SmallTmpfs() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs&) = delete;
    SmallTmpfs& operator=(const SmallTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Reason() const { return reason_; }

    // Takes every free byte with one file, "filler".
    void Fill() const {
        const int fd = open((folder_ / "filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        static const char block[4096] = {};
        while (write(fd, block, sizeof block) > 0) {
        }
        // A last part-block fills the final page's remainder too.
        while (write(fd, block, 1) > 0) {
        }
        close(fd);
    }

  private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    std::string reason_;
};

}  // namespace tvktest
