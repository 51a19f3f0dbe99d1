#pragma once

// The places a program may be told to save to besides a plain file, made for real in a test's
// temporary folder, and what each one holds afterwards.

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tvktest/special_files.h"
#include "tvktest/temp_dir.h"

namespace tvktest {

enum class SaveTarget {
    NullDevice,          // a copy of /dev/null: takes everything
    FullDevice,          // a copy of /dev/full: every write fails with "no space"
    FifoWithReader,      // a FIFO that someone reads
    Folder,              // a folder, which no save may replace
    StandardOutput,      // "-"
    FullDisk,            // an old file on a full 1 MiB tmpfs
    FullStandardOutput,  // "-", with standard output a copy of /dev/full
};

// One row of a table of targets: whether the program saves there, and what its error says.
struct SaveTargetCase {
    const char* name;
    SaveTarget target;
    bool saved;
    const char* says;                         // what the message says, in the window's Russian
    const char* saysOnCommandLine = nullptr;  // the command line's English, where it differs
};

inline void PrintTo(const SaveTargetCase& c, std::ostream* out) {
    *out << c.name;
}

class SaveTargetPlace {
  public:
    // Old file contents on the full disk.
    static constexpr std::size_t OldBytes = 5000;

    SaveTargetPlace(const TempDir& dir, SaveTarget kind) : kind_(kind) {
        switch (kind) {
            case SaveTarget::NullDevice:
            case SaveTarget::FullDevice:
            case SaveTarget::FullStandardOutput:
                path_ = dir / "device";
                if (!MakeDeviceLike(path_,
                                    kind == SaveTarget::NullDevice ? "/dev/null" : "/dev/full")) {
                    skip_ = std::string("cannot make a device node: ") + std::strerror(errno);
                }
                break;
            case SaveTarget::FifoWithReader:
                path_ = dir / "fifo";
                fifo_ = std::make_unique<ReadFifo>(path_);
                if (!fifo_->IsOpen()) skip_ = std::string("cannot make a FIFO");
                break;
            case SaveTarget::Folder:
                path_ = dir / "folder";
                std::filesystem::create_directory(path_);
                break;
            case SaveTarget::StandardOutput:
                break;
            case SaveTarget::FullDisk:
                disk_ = std::make_unique<SmallTmpfs>(dir / "disk");
                path_ = dir / "disk" / "old.tvk";
                if (!disk_->Mounted()) {
                    skip_ = disk_->Reason();
                    break;
                }
                dir.Write("disk/old.tvk", std::string(OldBytes, 'o'));
                disk_->Fill();
                break;
        }
    }

    // Why this machine cannot make the place; empty when it could.
    const std::string& Skip() const { return skip_; }

    // What to give the program after -o.
    std::string Argument() const {
        return kind_ == SaveTarget::StandardOutput || kind_ == SaveTarget::FullStandardOutput
                   ? "-"
                   : path_.string();
    }

    // What to run the program's command line through: nothing, or a shell that points its
    // standard output at the device first.
    std::vector<std::string> Runner() const {
        if (kind_ != SaveTarget::FullStandardOutput) return {};
        return {"/bin/sh", "-c", "out=$1; shift; exec \"$@\" > \"$out\"", "sh", path_.string()};
    }

    // Whether the place is still what it was: the node not replaced, the old file on the full
    // disk whole and alone.
    bool Unchanged() const {
        switch (kind_) {
            case SaveTarget::NullDevice:
            case SaveTarget::FullDevice:
            case SaveTarget::FullStandardOutput:
                return IsCharacterDevice(path_);
            case SaveTarget::FifoWithReader:
                return IsFifo(path_);
            case SaveTarget::Folder:
                return std::filesystem::is_directory(path_) && std::filesystem::is_empty(path_);
            case SaveTarget::StandardOutput:
                return true;
            case SaveTarget::FullDisk:
                return TempDir::Read(path_) == std::string(OldBytes, 'o') &&
                       std::distance(std::filesystem::directory_iterator(path_.parent_path()),
                                     std::filesystem::directory_iterator()) == 2;
        }
        return false;
    }

    // The bytes that reached a reader: through the FIFO, or the program's standard output.
    std::string Delivered(const std::string& standardOutput) {
        if (kind_ == SaveTarget::FifoWithReader) return fifo_->Drain();
        return kind_ == SaveTarget::StandardOutput ? standardOutput : std::string();
    }

  private:
    SaveTarget kind_;
    std::filesystem::path path_;
    std::string skip_;
    std::unique_ptr<ReadFifo> fifo_;
    std::unique_ptr<SmallTmpfs> disk_;
};

}  // namespace tvktest
