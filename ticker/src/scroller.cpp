#include "tvkticker/scroller.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "tvk/files.h"

namespace tvk {

LoadResult LoadTickerData(TickerState& ticker, std::FILE* file) {
    // A directory opens like a file on some systems and reports a nonsense length, but its first
    // read fails: read before the length is trusted.
    const int firstColumn = std::fgetc(file);
    if (std::ferror(file)) return LoadResult::Unreadable;

    const std::int64_t length = FileLength(file);
    if (length < 0) return LoadResult::Unreadable;
    if (length > std::numeric_limits<std::int32_t>::max() - LeadInColumns) {
        return LoadResult::TooLong;
    }
    const auto total = static_cast<std::int32_t>(length + LeadInColumns);

    // The new picture is built aside, so that a failure leaves the old one running.
    std::vector<ColumnByte> data;
    try {
        data.assign(static_cast<std::size_t>(total), 0);
    } catch (const std::bad_alloc&) {
        return LoadResult::OutOfMemory;
    }
    if (firstColumn != EOF && length > 0) {
        data[LeadInColumns] = static_cast<ColumnByte>(firstColumn);
        // A file that shrank since it was measured reads short; its missing columns stay dark.
        std::fread(data.data() + LeadInColumns + 1, 1, data.size() - LeadInColumns - 1, file);
        if (std::ferror(file)) return LoadResult::Unreadable;
    }

    ticker.data = std::move(data);
    ticker.total = total;
    return LoadResult::Loaded;
}

void StepTicker(TickerState& ticker, int speed) {
    // Sums in 64 bits: a position just below a total near 2^31, plus 179 columns or the speed,
    // does not fit 32. A load may also have left the position beyond a shorter picture.
    const std::int64_t position = ticker.position;
    const std::int64_t shown =
        std::clamp<std::int64_t>(std::int64_t{ticker.total} - position, 0, FrameColumns);
    auto cut = ticker.frame.begin();
    if (shown > 0) cut = std::copy_n(ticker.data.begin() + position, shown, cut);
    std::fill(cut, ticker.frame.end(), ColumnByte{0});

    const std::int64_t next = position + std::max(speed, 0);
    ticker.position = next >= ticker.total ? 0 : static_cast<std::int32_t>(next);
}

void ResetTicker(TickerState& ticker) {
    ticker.position = 0;
}

void ReleaseTicker(TickerState& ticker) {
    ticker.data = {};
    ticker.total = 0;
    ticker.position = 0;
}

}  // namespace tvk
