#pragma once

// Playing a show on a recording sink with a clock that moves one frame time per frame, so that
// a minute of show takes no time at all; local time is UTC, so that a test's moments are fixed.

#include <chrono>
#include <ctime>
#include <memory>
#include <vector>

#include "tvk/frame_sink.h"
#include "tvkshow/engine.h"
#include "tvkshow/player.h"

namespace tvktest {

using tvk::show::TimePoint;

inline std::tm UtcTime(TimePoint time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    return utc;
}

// A moment given as UTC fields.
inline TimePoint At(int year, unsigned month, unsigned day, int hour = 0, int minute = 0) {
    using namespace std::chrono;
    return sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}} +
           hours{hour} + minutes{minute};
}

// The frame with `image` written from display column `column` on, the rest dark.
inline tvk::DisplayFrame FrameWith(const tvk::ColumnImage& image, int column) {
    tvk::DisplayFrame frame{};
    for (std::size_t i = 0; i < image.size(); ++i) {
        const long x = column + static_cast<long>(i);
        if (x >= 0 && x < tvk::FrameColumns) frame[static_cast<std::size_t>(x)] = image[i];
    }
    return frame;
}

// Columns 1, 2, 3, ...: every column of the picture tells where it came from.
inline tvk::ColumnImage Picture(std::size_t width) {
    tvk::ColumnImage image(width);
    for (std::size_t i = 0; i < width; ++i) image[i] = static_cast<tvk::ColumnByte>(i % 255 + 1);
    return image;
}

inline tvk::show::Item PictureItem(tvk::ColumnImage image, tvk::show::Effect effect,
                                   tvk::show::Align align = tvk::show::Align::Left) {
    tvk::show::Item item;
    item.image = std::move(image);
    item.effect = effect;
    item.align = align;
    return item;
}

// A face where the glyph of character c is six columns holding c - 1, so that the characters
// shown are easy to tell.
inline std::shared_ptr<const tvk::Typeface> CodeFace() {
    tvk::GlyphTable table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = static_cast<tvk::ColumnByte>(i / 6);
    return std::make_shared<const tvk::Typeface>(tvk::Typeface::FromGlyphTable(table));
}

// The image of `text` (one byte characters) in CodeFace.
inline tvk::ColumnImage CodeImage(std::string_view text) {
    tvk::ColumnImage image;
    for (const char code : text)
        image.insert(image.end(), 6, static_cast<tvk::ColumnByte>(code - 1));
    return image;
}

inline std::vector<tvk::DisplayFrame> Repeated(const tvk::DisplayFrame& frame, int count) {
    return std::vector<tvk::DisplayFrame>(static_cast<std::size_t>(count), frame);
}

inline std::vector<tvk::DisplayFrame> operator+(std::vector<tvk::DisplayFrame> a,
                                                const std::vector<tvk::DisplayFrame>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The columns lit in either frame.
inline tvk::DisplayFrame operator|(tvk::DisplayFrame a, const tvk::DisplayFrame& b) {
    for (std::size_t x = 0; x < a.size(); ++x) a[x] = static_cast<tvk::ColumnByte>(a[x] | b[x]);
    return a;
}

class FakeLine {
  public:
    explicit FakeLine(TimePoint start = At(2024, 3, 4, 12)) : now_(start) {}

    // The engine's frames at `count` ticks of the line, one frame time apart (fewer when a show
    // that does not loop ends first): every frame, whether or not a player would send it.
    std::vector<tvk::DisplayFrame> Play(tvk::show::ShowEngine& engine, int count) {
        std::vector<tvk::DisplayFrame> frames;
        while (static_cast<int>(frames.size()) < count) {
            const tvk::DisplayFrame frame = engine.NextFrame(now_);
            now_ += tvk::show::LineFrameTime;
            if (engine.Finished()) break;
            frames.push_back(frame);
        }
        return frames;
    }

    TimePoint Now() const { return now_; }

  private:
    TimePoint now_;
};

}  // namespace tvktest
