#pragma once

// A show: a list of items the board shows one after another, each one source (text, a picture
// or a clock) brought on by an effect, and each perhaps limited to certain days and hours. A
// show may split the board into zones, each playing a list of its own. This is the show as
// loaded and checked; show_file.h reads it from JSON.

#include <chrono>
#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tvk/display.h"
#include "tvk/typeset.h"
#include "tvkshow/canvas.h"
#include "tvkshow/live_text.h"
#include "tvkshow/transitions.h"

namespace tvk::show {

enum class Effect { Static, Scroll, ScrollIn, Blink };
enum class Align { Left, Center, Right };

inline constexpr int MinSpeed = 1;
inline constexpr int MaxSpeed = 10;
inline constexpr std::size_t MaxPictureColumns = 1'000'000;
inline constexpr std::chrono::milliseconds MinTransitionTime{250};
inline constexpr std::chrono::seconds MaxTransitionTime{10};
// Durations and blink periods: from 0.05 s, under a frame's time on the board's line yet far
// from a period that rounds to no time at all (which the engine would divide by), to a day.
inline constexpr double MinItemSeconds = 0.05;
inline constexpr double MaxItemSeconds = 24 * 60 * 60;
// The most times an item may play in a row.
inline constexpr int MaxRepeat = 1'000'000;
// The longest a value may go unrenewed before it counts as stale.
inline constexpr int MostStaleSeconds = 7 * 24 * 60 * 60;

// When an item may be shown. Everything unset allows every moment.
struct Schedule {
    // Bit d for weekday d (0 = Sunday, as in std::tm), all set by default.
    unsigned days = 0x7F;
    // Minutes after midnight. With both set and `from` after `to` the window crosses midnight:
    // the hours after midnight belong to the day the window opened on.
    std::optional<int> fromMinute;
    std::optional<int> toMinute;
    // After this moment the item is no longer shown.
    std::optional<CivilTime> until;

    bool Allows(const std::tm& local) const;
};

struct Item {
    // The source: a fixed image (text or picture), or a clock format drawn afresh at each frame.
    ColumnImage image{};
    std::optional<std::string> clockFormat{};
    std::shared_ptr<const Typeface> face{};  // for the clock
    std::optional<std::string> text{};       // a text item's text, for whoever reports it
    // A text with values put in as it plays, set in `face`; `image` is then its latest setting.
    std::optional<LiveText> live{};

    Effect effect = Effect::Static;
    Align align = Align::Left;
    std::chrono::nanoseconds duration = std::chrono::seconds(5);  // static, scroll-in hold, blink
    int speed = 1;
    int repeat = 1;
    std::chrono::nanoseconds period = std::chrono::milliseconds(500);
    Schedule when{};

    // How the picture comes onto the board and goes off it, in how long; none for a scroll.
    Transition in = Transition::Print;
    Transition out = Transition::None;
    std::chrono::nanoseconds inTime = std::chrono::seconds(1);
    std::chrono::nanoseconds outTime = std::chrono::seconds(1);
    // Lit and dark swapped in the item's columns, transitions included.
    bool invert = false;
    // The effects that look random play the same for the same seed.
    std::uint32_t seed = 0;
};

// Canvas columns [first, last] playing a list of their own.
struct Zone {
    int first = 0;
    int last = FrameColumns - 1;
    std::vector<Item> items{};

    std::size_t Width() const { return static_cast<std::size_t>(last - first + 1); }
};

inline constexpr std::size_t MaxZones = 16;

struct Show {
    // The list the whole board plays, for a show without zones.
    std::vector<Item> items{};
    // When not empty, these play instead of `items`; columns in no zone stay dark.
    std::vector<Zone> zones{};
    // The values texts put in, by name.
    ValueSources values{};
    // The canvas's width as the show gives it: boards side by side, 180 columns each. None: one
    // board, or as wide as the wall it is played on, which then says.
    std::optional<std::size_t> canvasColumns{};
};

// The image an item shows at `local`, inverted for an inverted item. A live text's image is
// the one it was set with last.
ColumnImage ItemImage(const Item& item, const std::tm& local);

// `image` with lit and dark swapped.
void Invert(ColumnImage& image);

// The column at which an image of `width` columns stands when placed by `align` in a space of
// `room` columns (the whole board by default, or the canvas).
int PlacedColumn(Align align, std::size_t width, std::size_t room = FrameColumns);

// The frame of `image` with its column 0 at display column `column`; columns off the board cut.
DisplayFrame PlaceImage(std::span<const ColumnByte> image, int column);
// The same over a canvas `columns` wide.
CanvasFrame PlaceOver(std::span<const ColumnByte> image, int column, std::size_t columns);

}  // namespace tvk::show
