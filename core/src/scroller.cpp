#include "tvk/scroller.h"

#include <algorithm>
#include <utility>

namespace tvk {

Scroller::Scroller(std::size_t window)
    : window_(std::clamp<std::size_t>(window, 1, FrameColumns)) {}

void Scroller::Load(std::vector<ColumnByte> picture) {
    picture_ = std::move(picture);
    loaded_ = true;
}

void Scroller::Step(int speed) {
    // The line is the lead-in and then the picture; the lead-in is dark and kept nowhere.
    auto cut = frame_.begin();
    const auto windowEnd = frame_.begin() + static_cast<std::ptrdiff_t>(window_);
    const std::size_t lead = position_ < window_ ? window_ - position_ : 0;
    cut = std::fill_n(cut, lead, ColumnByte{0});
    const std::size_t first = position_ + lead - window_;  // the picture's column cut next
    if (first < picture_.size()) {
        const auto shown = std::min<std::size_t>(picture_.size() - first, windowEnd - cut);
        cut = std::copy_n(picture_.begin() + static_cast<std::ptrdiff_t>(first), shown, cut);
    }
    std::fill(cut, frame_.end(), ColumnByte{0});

    const std::size_t next = position_ + static_cast<std::size_t>(std::max(speed, 0));
    position_ = next >= Length() ? 0 : next;
}

void Scroller::Release() {
    picture_ = {};
    loaded_ = false;
    position_ = 0;
}

}  // namespace tvk
