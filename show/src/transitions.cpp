// The 27 transitions. Each is a function of the scene (the item's picture at its place) and the
// progress, giving the frame: dark at step 0, the picture exactly at the last step. They touch
// the item's place only. Rows count from 0 at the top; `i` is a column of the place counted from
// its left edge, `w` the place's width.

#include "tvkshow/transitions.h"

#include <algorithm>
#include <cstdlib>
#include <ranges>

#include "tvkshow/engine.h"

namespace tvk::show {

namespace {

// ---- what the effects share ------------------------------------------------------------------

int Width(const Scene& s) {
    return s.right - s.left;
}

// How many of `count` things are done at `p`, to the nearest.
int Part(Progress p, int count) {
    return (2 * p.step * count + p.steps) / (2 * p.steps);
}

bool Started(Progress p) {
    return p.step > 0;
}

bool Done(Progress p) {
    return p.step >= p.steps;
}

// A leading edge (a cursor) shows only while the transition moves.
bool Moving(Progress p) {
    return Started(p) && !Done(p);
}

// The place's columns for which `shown(i)` holds, the rest dark.
template <typename Shown>
CanvasFrame ColumnsWhere(const Scene& s, Shown shown) {
    CanvasFrame frame(s.picture.size());
    for (int i = 0; i < Width(s); ++i) {
        if (shown(i)) frame[static_cast<std::size_t>(s.left + i)] = s.picture[s.left + i];
    }
    return frame;
}

// The picture's lights for which `shown(x, row)` holds (x a board column), the rest dark.
template <typename Shown>
CanvasFrame LightsWhere(const Scene& s, Shown shown) {
    CanvasFrame frame(s.picture.size());
    for (int x = s.left; x < s.right; ++x) {
        for (int row = 0; row < DisplayRows; ++row) {
            if (shown(x, row)) frame[static_cast<std::size_t>(x)] |= s.picture[x] & RowBit(row);
        }
    }
    return frame;
}

// A column byte moved `rows` rows down (up when negative); rows moved off are lost.
ColumnByte MovedDown(ColumnByte column, int rows) {
    if (rows >= DisplayRows || rows <= -DisplayRows) return 0;
    return static_cast<ColumnByte>(rows >= 0 ? column >> rows : column << -rows);
}

// The place's picture moved `columns` to the right (left when negative) and `rows` down (up when
// negative), cut at the place's edges.
CanvasFrame Moved(const Scene& s, int columns, int rows) {
    CanvasFrame frame(s.picture.size());
    for (int x = s.left; x < s.right; ++x) {
        const int from = x - columns;
        if (from >= s.left && from < s.right) {
            frame[static_cast<std::size_t>(x)] = MovedDown(s.picture[from], rows);
        }
    }
    return frame;
}

// How far a scroll still has to go, in columns and in rows.
int ColumnsLeft(const Scene& s, Progress p) {
    return Width(s) - Part(p, Width(s));
}

int RowsLeft(Progress p) {
    return DisplayRows - Part(p, DisplayRows);
}

void LightColumn(CanvasFrame& frame, const Scene& s, int i) {
    if (i >= 0 && i < Width(s)) frame[static_cast<std::size_t>(s.left + i)] = 0xFF;
}

// How far column i is from the middle of the place, in half columns: 0 (or 1) to w - 1.
int FromMiddle(const Scene& s, int i) {
    return std::abs(2 * i + 1 - Width(s));
}

// The line a scan shows at `p`, of `count` lines.
int Swept(Progress p, int count) {
    return std::max(Part(p, count) - 1, 0);
}

// The `n`th line of `count` taken alternately from the start and the end: 0, count - 1, 1, ...
int FromBothEnds(int n, int count) {
    return n % 2 == 0 ? n / 2 : count - 1 - n / 2;
}

// A number from 0 to 2^32 - 1 that looks random, the same for the same arguments.
std::uint32_t Hash(std::uint32_t seed, int x, int row, int salt = 0) {
    std::uint64_t h = seed;
    for (const int value : {x, row, salt}) {
        h = (h ^ static_cast<std::uint32_t>(value)) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<std::uint32_t>(h >> 32);
}

// Whether a light whose turn comes at `hash` (of 2^32) has had its turn at `p`.
bool TurnCame(std::uint32_t hash, Progress p) {
    return static_cast<std::uint64_t>(hash) * static_cast<std::uint64_t>(p.steps) <
           (static_cast<std::uint64_t>(p.step) << 32);
}

// A 4×4 ordered-dither (Bayer) matrix: at level n of 16 the lights below n are lit.
constexpr int Bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// ---- the transitions ------------------------------------------------------------------------

// print: the picture at once.
CanvasFrame Print(const Scene& s, Progress p) {
    return Done(p) ? s.picture : CanvasFrame(s.picture.size());
}

// scroll-left: the picture slides in from the left edge of its place.
CanvasFrame ScrollLeft(const Scene& s, Progress p) {
    return Moved(s, -ColumnsLeft(s, p), 0);
}

// scroll-right: the picture slides in from the right edge of its place.
CanvasFrame ScrollRight(const Scene& s, Progress p) {
    return Moved(s, ColumnsLeft(s, p), 0);
}

// scroll-up: the picture slides down into its place from above.
CanvasFrame ScrollUp(const Scene& s, Progress p) {
    return Moved(s, 0, -RowsLeft(p));
}

// scroll-down: the picture slides up into its place from below.
CanvasFrame ScrollDown(const Scene& s, Progress p) {
    return Moved(s, 0, RowsLeft(p));
}

// scroll-up-left: the picture slides in from the top left corner.
CanvasFrame ScrollUpLeft(const Scene& s, Progress p) {
    return Moved(s, -ColumnsLeft(s, p), -RowsLeft(p));
}

// scroll-up-right: the picture slides in from the top right corner.
CanvasFrame ScrollUpRight(const Scene& s, Progress p) {
    return Moved(s, ColumnsLeft(s, p), -RowsLeft(p));
}

// scroll-down-left: the picture slides in from the bottom left corner.
CanvasFrame ScrollDownLeft(const Scene& s, Progress p) {
    return Moved(s, -ColumnsLeft(s, p), RowsLeft(p));
}

// scroll-down-right: the picture slides in from the bottom right corner.
CanvasFrame ScrollDownRight(const Scene& s, Progress p) {
    return Moved(s, ColumnsLeft(s, p), RowsLeft(p));
}

// wipe: the picture is uncovered column by column from the left.
CanvasFrame Wipe(const Scene& s, Progress p) {
    const int shown = Part(p, Width(s));
    return ColumnsWhere(s, [&](int i) { return i < shown; });
}

// wipe-cursor: a wipe with a lit column leading the edge.
CanvasFrame WipeCursor(const Scene& s, Progress p) {
    CanvasFrame frame = Wipe(s, p);
    if (Moving(p)) LightColumn(frame, s, Part(p, Width(s)));
    return frame;
}

// open: the picture is uncovered from the middle of its place outward.
CanvasFrame Open(const Scene& s, Progress p) {
    // Column i is shown once p·w has passed its distance from the middle.
    return ColumnsWhere(s, [&](int i) { return FromMiddle(s, i) * p.steps < p.step * Width(s); });
}

// open-cursor: an open with a lit column leading each edge.
CanvasFrame OpenCursor(const Scene& s, Progress p) {
    CanvasFrame frame = Open(s, p);
    if (!Moving(p)) return frame;
    for (int i = 0; i < Width(s); ++i) {
        const int d = FromMiddle(s, i) * p.steps;
        if (d >= p.step * Width(s) && d < p.step * Width(s) + 2 * p.steps) LightColumn(frame, s, i);
    }
    return frame;
}

// close: the picture is uncovered from both edges of its place inward.
CanvasFrame Close(const Scene& s, Progress p) {
    const int hidden = p.steps - p.step;
    return ColumnsWhere(s, [&](int i) { return FromMiddle(s, i) * p.steps >= hidden * Width(s); });
}

// close-cursor: a close with a lit column leading each edge.
CanvasFrame CloseCursor(const Scene& s, Progress p) {
    CanvasFrame frame = Close(s, p);
    if (!Moving(p)) return frame;
    const int hidden = p.steps - p.step;
    for (int i = 0; i < Width(s); ++i) {
        const int d = FromMiddle(s, i) * p.steps;
        if (d < hidden * Width(s) && d >= hidden * Width(s) - 2 * p.steps) {
            LightColumn(frame, s, i);
        }
    }
    return frame;
}

// scan-horizontal: one column of the picture at a time, sweeping from left to right.
CanvasFrame ScanHorizontal(const Scene& s, Progress p) {
    if (!Moving(p)) return Print(s, p);
    const int at = Swept(p, Width(s));
    return ColumnsWhere(s, [&](int i) { return i == at; });
}

// scan-horizontal-x: one column at a time, taken in turn from the left and the right end, the
// two sweeps meeting in the middle.
CanvasFrame ScanHorizontalX(const Scene& s, Progress p) {
    if (!Moving(p)) return Print(s, p);
    const int at = FromBothEnds(Swept(p, Width(s)), Width(s));
    return ColumnsWhere(s, [&](int i) { return i == at; });
}

// scan-vertical: one row of the picture at a time, sweeping from top to bottom.
CanvasFrame ScanVertical(const Scene& s, Progress p) {
    if (!Moving(p)) return Print(s, p);
    const int at = Swept(p, DisplayRows);
    return LightsWhere(s, [&](int, int row) { return row == at; });
}

// scan-vertical-x: one row at a time, taken in turn from the top and the bottom, the two sweeps
// meeting in the middle.
CanvasFrame ScanVerticalX(const Scene& s, Progress p) {
    if (!Moving(p)) return Print(s, p);
    const int at = FromBothEnds(Swept(p, DisplayRows), DisplayRows);
    return LightsWhere(s, [&](int, int row) { return row == at; });
}

// slice: the picture's columns fly in one by one, leftmost first, from the right edge of the place.
CanvasFrame Slice(const Scene& s, Progress p) {
    // Column i flies w - i columns; the flights follow one another, so p sets the distance flown
    // in all.
    const int w = Width(s);
    const long long total = static_cast<long long>(w) * (w + 1) / 2;
    long long flown = total * p.step / p.steps;
    CanvasFrame frame(s.picture.size());
    for (int i = 0; i < w; ++i) {
        const int flight = w - i;
        const int at = flown >= flight ? i : w - static_cast<int>(flown);
        if (at < w) frame[static_cast<std::size_t>(s.left + at)] = s.picture[s.left + i];
        if (flown < flight) break;
        flown -= flight;
    }
    return frame;
}

// mesh: alternate columns slide in, the even ones down from above, the odd ones up from below.
CanvasFrame Mesh(const Scene& s, Progress p) {
    CanvasFrame frame(s.picture.size());
    const int rows = RowsLeft(p);
    for (int i = 0; i < Width(s); ++i) {
        const auto x = static_cast<std::size_t>(s.left + i);
        frame[x] = MovedDown(s.picture[x], i % 2 == 0 ? -rows : rows);
    }
    return frame;
}

// dissolve: the picture's lights come on one by one in a fixed order that looks random.
CanvasFrame Dissolve(const Scene& s, Progress p) {
    return LightsWhere(s, [&](int x, int row) { return TurnCame(Hash(s.seed, x, row), p); });
}

// blinds: the place opens as slats of 8 columns, each uncovered from its left.
CanvasFrame Blinds(const Scene& s, Progress p) {
    const int shown = Part(p, 8);
    return ColumnsWhere(s, [&](int i) { return i % 8 < shown; });
}

// random: random noise over the place, settling light by light onto the picture.
CanvasFrame Random(const Scene& s, Progress p) {
    if (!Started(p)) return {};
    CanvasFrame frame = Dissolve(s, p);  // the settled lights
    // The noise changes at every step.
    const int salt = p.step * 1024 / p.steps + 1;
    for (int x = s.left; x < s.right; ++x) {
        for (int row = 0; row < DisplayRows; ++row) {
            if (!TurnCame(Hash(s.seed, x, row), p) && Hash(s.seed, x, row, salt) % 2 == 1) {
                frame[static_cast<std::size_t>(x)] |= RowBit(row);
            }
        }
    }
    return frame;
}

// grow-up: the picture is uncovered row by row from the bottom.
CanvasFrame GrowUp(const Scene& s, Progress p) {
    const int shown = Part(p, DisplayRows);
    return LightsWhere(s, [&](int, int row) { return row >= DisplayRows - shown; });
}

// grow-down: the picture is uncovered row by row from the top.
CanvasFrame GrowDown(const Scene& s, Progress p) {
    const int shown = Part(p, DisplayRows);
    return LightsWhere(s, [&](int, int row) { return row < shown; });
}

// fade: with no brightness to change, ever denser ordered-dither patterns of the picture.
CanvasFrame Fade(const Scene& s, Progress p) {
    const int level = Part(p, 16);
    return LightsWhere(s, [&](int x, int row) { return Bayer[row % 4][x % 4] < level; });
}

// ---- the names -------------------------------------------------------------------------------

struct Entry {
    Transition transition;
    std::string_view name;
    CanvasFrame (*frame)(const Scene&, Progress);
};

constexpr std::array<Entry, TransitionCount + 1> Table = {{
    {Transition::None, "none", Print},
    {Transition::Print, "print", Print},
    {Transition::ScrollLeft, "scroll-left", ScrollLeft},
    {Transition::ScrollRight, "scroll-right", ScrollRight},
    {Transition::ScrollUp, "scroll-up", ScrollUp},
    {Transition::ScrollDown, "scroll-down", ScrollDown},
    {Transition::ScrollUpLeft, "scroll-up-left", ScrollUpLeft},
    {Transition::ScrollUpRight, "scroll-up-right", ScrollUpRight},
    {Transition::ScrollDownLeft, "scroll-down-left", ScrollDownLeft},
    {Transition::ScrollDownRight, "scroll-down-right", ScrollDownRight},
    {Transition::Wipe, "wipe", Wipe},
    {Transition::WipeCursor, "wipe-cursor", WipeCursor},
    {Transition::Open, "open", Open},
    {Transition::OpenCursor, "open-cursor", OpenCursor},
    {Transition::Close, "close", Close},
    {Transition::CloseCursor, "close-cursor", CloseCursor},
    {Transition::ScanHorizontal, "scan-horizontal", ScanHorizontal},
    {Transition::ScanHorizontalX, "scan-horizontal-x", ScanHorizontalX},
    {Transition::ScanVertical, "scan-vertical", ScanVertical},
    {Transition::ScanVerticalX, "scan-vertical-x", ScanVerticalX},
    {Transition::Slice, "slice", Slice},
    {Transition::Mesh, "mesh", Mesh},
    {Transition::Dissolve, "dissolve", Dissolve},
    {Transition::Blinds, "blinds", Blinds},
    {Transition::Random, "random", Random},
    {Transition::GrowUp, "grow-up", GrowUp},
    {Transition::GrowDown, "grow-down", GrowDown},
    {Transition::Fade, "fade", Fade},
}};

const Entry& EntryOf(Transition transition) {
    return Table[static_cast<std::size_t>(transition)];
}

constexpr std::array<Transition, TransitionCount> Named = [] {
    std::array<Transition, TransitionCount> named{};
    for (std::size_t i = 0; i < TransitionCount; ++i) named[i] = Table[i + 1].transition;
    return named;
}();

}  // namespace

std::span<const Transition, TransitionCount> Transitions() {
    return Named;
}

std::string_view TransitionName(Transition transition) {
    return EntryOf(transition).name;
}

std::optional<Transition> TransitionNamed(std::string_view name) {
    const auto found = std::ranges::find(Table, name, &Entry::name);
    if (found == Table.end()) return std::nullopt;
    return found->transition;
}

// The place is the picture's lit columns, first to last: a few letters centred in a picture as
// wide as the board would otherwise see a wipe or a scan cross them in one step or none.
Scene SceneOf(std::span<const ColumnByte> image, int column, std::uint32_t seed,
              std::size_t columns) {
    const auto lit = [](ColumnByte c) { return c != 0; };
    const auto first = std::ranges::find_if(image, lit);
    const auto last = std::find_if(image.rbegin(), image.rend(), lit).base();
    const auto at = [&](auto it) {
        const long long x = static_cast<long long>(column) + (it - image.begin());
        return static_cast<int>(std::clamp<long long>(x, 0, static_cast<long long>(columns)));
    };
    Scene scene{PlaceOver(image, column, columns), at(first), 0, seed};
    scene.right = std::max(at(std::max(first, last)), scene.left);
    return scene;
}

CanvasFrame TransitionOver(Transition transition, const Scene& scene, Progress progress) {
    progress.steps = std::max(progress.steps, 1);
    progress.step = std::clamp(progress.step, 0, progress.steps);
    return EntryOf(transition).frame(scene, progress);
}

DisplayFrame TransitionFrame(Transition transition, const Scene& scene, Progress progress) {
    return BoardSlice(TransitionOver(transition, scene, progress), 0);
}

int TransitionSteps(Transition transition, std::chrono::nanoseconds time, bool out) {
    if (transition == Transition::None) return 0;
    if (transition == Transition::Print) return out ? 1 : 0;
    // To the nearest frame.
    const std::chrono::nanoseconds frame = LineFrameTime;
    return std::max(1, static_cast<int>((time + frame / 2) / frame));
}

}  // namespace tvk::show
