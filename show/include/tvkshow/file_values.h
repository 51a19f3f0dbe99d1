#pragma once

// Values fed from files: a show's `file` values, each the first line of its file, read again
// whenever the file changes. Any script that writes a file can so put numbers on a board.

#include <chrono>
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

    // Called before every frame: at most twice a second, reads each watched file that changed
    // since it was looked at last (its size or its time of writing), was never read or was
    // written lately, and gives its value to `engine`, as of `now`. One stat a file when nothing
    // changed. A player rests at most a second between
    // calls, so a file is looked at at least once a second.
    void Poll(ShowEngine& engine, TimePoint now);

    static constexpr std::chrono::milliseconds LookEvery{500};
    // A file written less than this long ago is read at every look, whatever its stamp.
    static constexpr std::chrono::seconds RestedAfter{1};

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
    TimePoint nextLook_{};
};

// The first line of the file at `path` (at most 4 KiB of it, without its line end); none when it
// cannot be read.
std::optional<std::string> FirstLine(const std::filesystem::path& path);

}  // namespace tvk::show
