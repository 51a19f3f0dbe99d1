#include "tvkshow/file_values.h"

#include <array>
#include <cstdio>
#include <system_error>

#include "tvk/files.h"

namespace tvk::show {

std::optional<std::string> FirstLine(const std::filesystem::path& path) {
    // A FIFO or a device is never waited on.
    const auto opened = OpenRegularFile(path);
    if (!opened) return std::nullopt;
    std::array<char, 4096> buffer{};
    const std::size_t count = std::fread(buffer.data(), 1, buffer.size(), opened->get());
    if (std::ferror(opened->get())) return std::nullopt;
    // An empty file gives an empty line, not nullopt; a line longer than the buffer is cut at 4096
    // bytes.
    std::string line(buffer.data(), count);
    line = line.substr(0, line.find('\n'));
    if (line.ends_with('\r')) line.pop_back();
    return line;
}

void FileValues::Watch(const ValueSources& sources) {
    std::map<std::string, Watched> watched;
    for (const auto& [name, source] : sources) {
        if (source.kind != ValueSource::Kind::File) continue;
        const auto known = files_.find(name);
        const bool same = known != files_.end() && known->second.source == source;
        watched.emplace(name, same ? known->second : Watched{source, std::nullopt});
    }
    files_ = std::move(watched);
    nextLook_ = {};  // a new show's files are read at its first frame
}

void FileValues::Poll(ShowEngine& engine, TimePoint now) {
    if (now < nextLook_) return;
    nextLook_ = now + LookEvery;
    for (auto& [name, watched] : files_) {
        const std::filesystem::path path(watched.source.where);
        std::error_code sizeError, timeError;
        const Stamp stamp{std::filesystem::file_size(path, sizeError),
                          std::filesystem::last_write_time(path, timeError)};
        if (sizeError || timeError || watched.read == stamp) continue;
        const auto line = FirstLine(path);
        if (!line) continue;
        // Size and time may both stay as they were when a file is written again within the file
        // system's clock tick: a file written lately is read again until it has rested a while.
        const bool rested =
            std::filesystem::file_time_type::clock::now() - stamp.written >= RestedAfter;
        watched.read = rested ? std::optional(stamp) : std::nullopt;
        engine.TakeValue(name, PickValue(*line, watched.source.pointer), now);
    }
}

}  // namespace tvk::show
