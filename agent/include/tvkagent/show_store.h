#pragma once

// The current show, kept in the agent's state folder so that a restart, a crash or a power cut
// resumes it. A save writes a new file beside the old, flushes it to the disk and renames it
// over the old one, so the folder always holds one whole show, the old or the new.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tvk {

enum class StoreError {
    None,
    CannotWrite,  // the folder cannot be made, or the file cannot be written, flushed or renamed
};

class ShowStore {
  public:
    // How a file is flushed to the disk: fsync, or a stand-in that fails as a disk can.
    using SyncFunction = int (*)(int fd);

    explicit ShowStore(std::filesystem::path folder, SyncFunction sync = DiskSync)
        : folder_(std::move(folder)), sync_(sync) {}

    // Makes the folder when it is missing. `why` gets the system's reason for a failure.
    StoreError Save(std::string_view showJson, std::string* why = nullptr) const;
    // The show last saved; none when there is none or it cannot be read.
    std::optional<std::string> Load() const;

    // A small note kept beside the show (the retained orders taken), written as the show is.
    StoreError SaveNote(std::string_view name, std::string_view text) const;
    std::optional<std::string> LoadNote(std::string_view name) const;

    std::filesystem::path ShowPath() const { return folder_ / "show.json"; }

  private:
    static int DiskSync(int fd);
    StoreError Write(const std::filesystem::path& file, std::string_view bytes,
                     std::string* why) const;

    std::filesystem::path folder_;
    SyncFunction sync_;
};

}  // namespace tvk
