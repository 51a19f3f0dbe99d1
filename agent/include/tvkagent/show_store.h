#pragma once

// The current show, kept in the agent's state folder so that a restart, a crash or a power cut
// resumes it. A save writes a new file beside the old, flushes it to the disk and renames it
// over the old one, so the folder always holds one whole show, the old or the new.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tvk/result.h"

namespace tvk::agent {

enum class StoreError {
    CannotWrite,  // the folder cannot be made, or the file cannot be written, flushed or renamed
    CannotRead,   // the file is there but is no file (a folder, a device), too large or unreadable
};

// Done, or why not: the failure's message is the system's reason.
using StoreResult = Result<void, StoreError>;

// What a file of the folder holds, none when there is no such file; or why it cannot be read, in
// a message that names the file.
using StoreLoad = Result<std::optional<std::string>, StoreError>;

class ShowStore {
  public:
    // How a file is flushed to the disk: fsync, or a stand-in that fails as a disk can.
    using SyncFunction = int (*)(int fd);

    explicit ShowStore(std::filesystem::path folder, SyncFunction sync = DiskSync)
        : folder_(std::move(folder)), sync_(sync) {}

    // Makes the folder when it is missing.
    StoreResult Save(std::string_view showJson) const;
    // The show last saved; none when there is none.
    StoreLoad Load() const;

    // A small note kept beside the show (the retained orders taken), written as the show is.
    StoreResult SaveNote(std::string_view name, std::string_view text) const;
    StoreLoad LoadNote(std::string_view name) const;

    std::filesystem::path ShowPath() const { return folder_ / "show.json"; }

  private:
    static int DiskSync(int fd);
    StoreResult Write(const std::filesystem::path& file, std::string_view bytes) const;
    static StoreLoad Read(const std::filesystem::path& file);

    std::filesystem::path folder_;
    SyncFunction sync_;
};

}  // namespace tvk::agent
