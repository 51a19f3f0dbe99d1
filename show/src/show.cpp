/*
 * Decides whether a schedule lets an item play at a given local time, and turns an item into
 * columns and columns into a frame. It keeps no state: results depend on the arguments alone.
 */
#include "tvkshow/show.h"

#include <algorithm>

namespace tvk::show {

bool Schedule::Allows(const std::tm& local) const {
    if (until && CivilTimeOf(local) > *until) return false;

    const int minute = local.tm_hour * 60 + local.tm_min;
    int weekday = local.tm_wday;
    if (fromMinute && toMinute && *fromMinute > *toMinute) {
        const bool evening = minute >= *fromMinute;
        const bool morning = minute < *toMinute;
        if (!evening && !morning) return false;
        // With days = Friday and 22:00 to 06:00, Saturday 02:00 becomes (6 + 6) % 7 = 5, Friday,
        // and plays; Friday 02:00 counts as Thursday and does not.
        if (morning) weekday = (weekday + 6) % 7;  // the window opened the day before
    } else {
        if (fromMinute && minute < *fromMinute) return false;
        if (toMinute && minute >= *toMinute) return false;
    }
    // Bit 0 is Sunday, as in tm_wday.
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

DisplayFrame PlaceImage(std::span<const ColumnByte> image, int column) {
    DisplayFrame frame{};
    // A negative column cuts off the image's left side: at -3, frame column 0 shows source column
    // 3.
    for (int x = std::max(column, 0); x < FrameColumns; ++x) {
        const auto source = static_cast<std::size_t>(x - column);
        if (source >= image.size()) break;
        frame[static_cast<std::size_t>(x)] = image[source];
    }
    return frame;
}

}  // namespace tvk::show
