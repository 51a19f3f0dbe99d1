#include "tvkshow/show.h"

#include <algorithm>
#include <cstdio>

namespace tvk::show {

CivilTime CivilTimeOf(const std::tm& local) {
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
}

bool Schedule::Allows(const std::tm& local) const {
    if (until && CivilTimeOf(local) > *until) return false;

    const int minute = local.tm_hour * 60 + local.tm_min;
    int weekday = local.tm_wday;
    if (fromMinute && toMinute && *fromMinute > *toMinute) {
        const bool evening = minute >= *fromMinute;
        const bool morning = minute < *toMinute;
        if (!evening && !morning) return false;
        if (morning) weekday = (weekday + 6) % 7;  // the window opened the day before
    } else {
        if (fromMinute && minute < *fromMinute) return false;
        if (toMinute && minute >= *toMinute) return false;
    }
    return (days >> weekday) & 1u;
}

std::string FormatClock(const std::string& format, const std::tm& local) {
    struct Field {
        std::string_view token;
        int value;
        int digits;
    };
    const Field fields[] = {
        {"YYYY", local.tm_year + 1900, 4}, {"HH", local.tm_hour, 2}, {"MM", local.tm_min, 2},
        {"SS", local.tm_sec, 2},           {"DD", local.tm_mday, 2}, {"MO", local.tm_mon + 1, 2},
    };
    std::string text;
    std::size_t i = 0;
    while (i < format.size()) {
        const std::string_view rest = std::string_view(format).substr(i);
        const auto field =
            std::ranges::find_if(fields, [&](const Field& f) { return rest.starts_with(f.token); });
        if (field == std::end(fields)) {
            text += format[i++];
            continue;
        }
        char digits[8];
        std::snprintf(digits, sizeof digits, "%0*d", field->digits, field->value);
        text += digits;
        i += field->token.size();
    }
    return text;
}

ColumnImage ItemImage(const Item& item, const std::tm& local) {
    ColumnImage image = item.clockFormat
                            ? Typeset(*item.face, FormatClock(*item.clockFormat, local)).columns
                            : item.image;
    if (item.invert) {
        for (ColumnByte& column : image) column = static_cast<ColumnByte>(~column);
    }
    return image;
}

int PlacedColumn(Align align, std::size_t width) {
    if (width >= FrameColumns) return 0;
    const int free = FrameColumns - static_cast<int>(width);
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
    for (int x = std::max(column, 0); x < FrameColumns; ++x) {
        const auto source = static_cast<std::size_t>(x - column);
        if (source >= image.size()) break;
        frame[static_cast<std::size_t>(x)] = image[source];
    }
    return frame;
}

}  // namespace tvk::show
