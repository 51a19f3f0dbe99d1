#pragma once

// Transitions: how an item's picture comes onto the board (its `in`) and goes off it (its `out`).
//
// A transition works on the item's place only, the columns its picture takes at its `align`
// place from its first lit column to its last, and is a pure function of that picture and the
// progress: at 0 the place is dark, at 1 it shows the picture exactly. `out` plays the same frames
// backwards, from the picture to dark. The engine asks for one step a frame; transitions.cpp
// defines each one, top to bottom.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tvk/display.h"
#include "tvkshow/canvas.h"

namespace tvk::show {

enum class Transition {
    None,  // `out` only: the next item replaces the picture
    Print,
    ScrollLeft,
    ScrollRight,
    ScrollUp,
    ScrollDown,
    ScrollUpLeft,
    ScrollUpRight,
    ScrollDownLeft,
    ScrollDownRight,
    Wipe,
    WipeCursor,
    Open,
    OpenCursor,
    Close,
    CloseCursor,
    ScanHorizontal,
    ScanHorizontalX,
    ScanVertical,
    ScanVerticalX,
    Slice,
    Mesh,
    Dissolve,
    Blinds,
    Random,
    GrowUp,
    GrowDown,
    Fade,
};

inline constexpr std::size_t TransitionCount = 27;  // all but None

// Every transition a show may name, in the order the documentation gives them.
std::span<const Transition, TransitionCount> Transitions();

// The name a show gives `transition` ("scroll-up-left", "none").
std::string_view TransitionName(Transition transition);

// The transition named `name`; none for a name that is no transition's.
std::optional<Transition> TransitionNamed(std::string_view name);

// The picture a transition brings: the item's frame as it stands once shown, and its place.
struct Scene {
    CanvasFrame picture = CanvasFrame(FrameColumns);  // as wide as the board or the canvas
    int left = 0;                                     // the place is columns [left, right)
    int right = 0;                                    // of the picture
    std::uint32_t seed = 0;                           // for the effects that look random
};

// The scene of `image` with its column 0 at column `column` of a picture `columns` wide (the
// board's by default), its place the image's lit columns (none for a dark image).
Scene SceneOf(std::span<const ColumnByte> image, int column, std::uint32_t seed,
              std::size_t columns = FrameColumns);

// How far a transition has gone: `step` of `steps` (0: dark, steps: the picture).
struct Progress {
    int step = 0;
    int steps = 1;
};

// The frame of `transition` at `progress`, as wide as the scene's picture. None and print show
// the picture only at the end.
CanvasFrame TransitionOver(Transition transition, const Scene& scene, Progress progress);
// The same on one board: the frame's first 180 columns.
DisplayFrame TransitionFrame(Transition transition, const Scene& scene, Progress progress);

// The frames a transition of `time` takes at the line's pace, one a frame, at least one. None
// takes none; print takes none coming in, and one dark frame going out.
int TransitionSteps(Transition transition, std::chrono::nanoseconds time, bool out);

}  // namespace tvk::show
