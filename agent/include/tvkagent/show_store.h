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
    explicit ShowStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

    // Makes the folder when it is missing.
    StoreError Save(std::string_view showJson) const;
    // The show last saved; none when there is none or it cannot be read.
    std::optional<std::string> Load() const;

    std::filesystem::path ShowPath() const { return folder_ / "show.json"; }

  private:
    std::filesystem::path folder_;
};

}  // namespace tvk
