/*
 * Gathers bytes in one partial frame kept between calls, so a frame may span several reads and one
 * read may complete several.
 */
#include "frame_cutter.h"

#include <algorithm>

namespace tvksim {

std::vector<tvk::DisplayFrame> FrameCutter::Take(std::span<const tvk::ColumnByte> bytes,
                                                 Clock::time_point arrivedAt) {
    std::vector<tvk::DisplayFrame> frames;
    if (bytes.empty()) return frames;
    // Must come before lastByteAt_ is updated, or the silence would measure zero.
    NoteTime(arrivedAt);
    lastByteAt_ = arrivedAt;
    stats_.bytes += static_cast<std::int64_t>(bytes.size());
    while (!bytes.empty()) {
        // With 170 bytes held and 30 arriving, 10 complete the frame and 20 start the next.
        const std::size_t count = std::min(bytes.size(), partial_.size() - filled_);
        std::copy_n(bytes.begin(), count, partial_.begin() + static_cast<std::ptrdiff_t>(filled_));
        filled_ += count;
        bytes = bytes.subspan(count);
        if (filled_ == partial_.size()) {
            frames.push_back(partial_);
            ++stats_.frames;
            filled_ = 0;
        }
    }
    return frames;
}

void FrameCutter::NoteTime(Clock::time_point now) {
    // A silence of exactly the gap keeps the partial frame.
    if (filled_ > 0 && now - lastByteAt_ > gap_) {
        filled_ = 0;
        ++stats_.droppedPartials;
    }
}

}  // namespace tvksim
