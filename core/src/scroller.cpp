/*
 * Cuts the frame a ticker shows at its position and only then moves the position on, so the first
 * step after a reset shows position 0.
 */
#include "tvk/scroller.h"

#include <algorithm>
#include <utility>

namespace tvk {

void LoadTickerData(TickerState& ticker, std::vector<ColumnByte> picture) {
    ticker.picture = std::move(picture);
    ticker.loaded = true;
}

void StepTicker(TickerState& ticker, int speed) {
    // The line is the lead-in and then the picture; the lead-in is dark and kept nowhere.
    const std::size_t window = LeadInColumns(ticker);
    const std::size_t position = ticker.position;
    auto cut = ticker.frame.begin();
    const auto windowEnd = ticker.frame.begin() + static_cast<std::ptrdiff_t>(window);
    const std::size_t lead = position < window ? window - position : 0;
    cut = std::fill_n(cut, lead, ColumnByte{0});
    // This cannot fall below zero, as `lead` makes up what `position` lacks: with a window of 100,
    // position 30 gives lead 70 and column 0, position 130 gives lead 0 and column 30.
    const std::size_t first = position + lead - window;  // the picture's column cut next
    const std::vector<ColumnByte>& picture = ticker.picture;
    if (first < picture.size()) {
        const auto shown = std::min<std::size_t>(picture.size() - first, windowEnd - cut);
        cut = std::copy_n(picture.begin() + static_cast<std::ptrdiff_t>(first), shown, cut);
    }
    std::fill(cut, ticker.frame.end(), ColumnByte{0});

    const std::size_t next = position + static_cast<std::size_t>(std::max(speed, 0));
    // A step to or past the end restarts at 0 and drops the overshoot; a negative speed counts as
    // 0.
    ticker.position = next >= TickerLength(ticker) ? 0 : next;
}

void ResetTicker(TickerState& ticker) {
    ticker.position = 0;
}

void ReleaseTicker(TickerState& ticker) {
    ticker.picture = {};
    ticker.loaded = false;
    ticker.position = 0;
}

}  // namespace tvk
