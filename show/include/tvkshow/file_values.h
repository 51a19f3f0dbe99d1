#pragma once

// Values fed from files: a show's `file` values, each the first line of its file, read again
// whenever the file changes. Any script that writes a file can so put numbers on a board.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "tvkshow/engine.h"

namespace tvk::show {

class FileValues {
  public:
    // Watches the files of `sources`' file values; forgets any other.
    void Watch(const ValueSources& sources);

    // Reads each watched file that changed since it was looked at last (or was never read) and
    // gives its value to `engine`, as of `now`. Cheap when nothing changed: one stat a file.
    void Poll(ShowEngine& engine, TimePoint now);

  private:
    struct Stamp {
        std::uintmax_t size = 0;
        std::filesystem::file_time_type written{};
        auto operator<=>(const Stamp&) const = default;
    };
    struct Watched {
        ValueSource source;
        std::optional<Stamp> read;  // the file as it was when read last
    };
    std::map<std::string, Watched> files_;
};

// The first line of the file at `path` (at most 4 KiB of it, without its line end); none when it
// cannot be read.
std::optional<std::string> FirstLine(const std::filesystem::path& path);

}  // namespace tvk::show
