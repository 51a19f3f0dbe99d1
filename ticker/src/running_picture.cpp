#include "tvkticker/running_picture.h"

#include <cstdint>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "tvk/files.h"

namespace tvkticker {

LoadResult LoadRunningPicture(tvk::TickerState& line, std::FILE* file) {
    // A directory opens like a file on some systems and reports a nonsense length, but its first
    // read fails: read before the length is trusted.
    const int firstColumn = std::fgetc(file);
    if (std::ferror(file)) return LoadResult::Unreadable;

    const std::int64_t length = tvk::FileLength(file);
    if (length < 0) return LoadResult::Unreadable;
    constexpr auto MostColumns = std::numeric_limits<std::int32_t>::max();
    if (length > MostColumns - static_cast<std::int64_t>(tvk::LeadInColumns(line))) {
        return LoadResult::TooLong;
    }

    // The new picture is built aside, so that a failure leaves the old one running.
    std::vector<tvk::ColumnByte> picture;
    try {
        picture.assign(static_cast<std::size_t>(length), 0);
    } catch (const std::bad_alloc&) {
        return LoadResult::OutOfMemory;
    }
    if (firstColumn != EOF && length > 0) {
        picture[0] = static_cast<tvk::ColumnByte>(firstColumn);
        // A file that shrank since it was measured reads short; its missing columns stay dark.
        std::fread(picture.data() + 1, 1, picture.size() - 1, file);
        if (std::ferror(file)) return LoadResult::Unreadable;
    }
    tvk::LoadTickerData(line, std::move(picture));
    return LoadResult::Loaded;
}

}  // namespace tvkticker
