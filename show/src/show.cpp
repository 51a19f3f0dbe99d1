/*
 * Decides when an item may show and lays its columns onto frames. ItemImage gives the picture,
 * PlacedColumn its starting column, PlaceOver a canvas holding it, and BoardSlice the part one
 * board shows.
 */
#include "tvkshow/show.h"

#include <algorithm>
#include <utility>

namespace tvk::show {

bool Schedule::Allows(const std::tm& local) const {
    if (until && CivilTimeOf(local) > *until) return false;

    const int minute = local.tm_hour * 60 + local.tm_min;
    int weekday = local.tm_wday;
    if (fromMinute && toMinute && *fromMinute > *toMinute) {
        const bool evening = minute >= *fromMinute;
        const bool morning = minute < *toMinute;
        if (!evening && !morning) return false;
        // For 22:00 to 02:00 on Fridays, Saturday 01:00 is minute 60, before 120, so weekday 6
        // becomes (6 + 6) % 7 = 5, Friday, and the item may show.
        if (morning) weekday = (weekday + 6) % 7;  // the window opened the day before
    } else {
        if (fromMinute && minute < *fromMinute) return false;
        if (toMinute && minute >= *toMinute) return false;
    }
    return (days >> weekday) & 1u;
}

ColumnImage ItemImage(const Item& item, const std::tm& local) {
    ColumnImage image = item.clockFormat
                            ? Typeset(*item.face, FormatClock(*item.clockFormat, local)).columns
                            : item.image;
    if (item.invert) Invert(image);
    return image;
}

void Invert(ColumnImage& image) {
    for (ColumnByte& column : image) column = static_cast<ColumnByte>(~column);
}

// An image as wide as the room or wider starts at 0 whatever its alignment, which also keeps the
// unsigned subtraction below from wrapping.
int PlacedColumn(Align align, std::size_t width, std::size_t room) {
    if (width >= room) return 0;
    const int free = static_cast<int>(room - width);
    switch (align) {
        case Align::Left:
            return 0;
        case Align::Center:
            return free / 2;
        case Align::Right:
            return free;
    }
    return 0;
}

// The column may be negative, for an image partly off the left edge: at -3, frame column 0 takes
// image[3].
CanvasFrame PlaceOver(std::span<const ColumnByte> image, int column, std::size_t columns) {
    CanvasFrame frame(columns);
    for (int x = std::max(column, 0); std::cmp_less(x, columns); ++x) {
        const auto source = static_cast<std::size_t>(x - column);
        if (source >= image.size()) break;
        frame[static_cast<std::size_t>(x)] = image[source];
    }
    return frame;
}

DisplayFrame PlaceImage(std::span<const ColumnByte> image, int column) {
    return BoardSlice(PlaceOver(image, column, FrameColumns), 0);
}

DisplayFrame BoardSlice(std::span<const ColumnByte> canvas, std::size_t board) {
    DisplayFrame slice{};
    const std::size_t first = board * FrameColumns;
    // A board wholly past the canvas's end gets an empty frame; without this the subtraction below
    // would wrap.
    if (first >= canvas.size()) return slice;
    const std::size_t shown = std::min<std::size_t>(FrameColumns, canvas.size() - first);
    std::copy_n(canvas.begin() + static_cast<std::ptrdiff_t>(first), shown, slice.begin());
    return slice;
}

CanvasFrame CanvasOf(const DisplayFrame& frame) {
    return CanvasFrame(frame.begin(), frame.end());
}

}  // namespace tvk::show
