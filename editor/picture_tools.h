#pragma once

// The editor's tools on a run of columns: shifting and rolling the lights by one column or one
// row, inverting, mirroring and clearing them. A shift lets the lights at one edge fall off and
// brings dark ones in at the other; a roll brings them back in at the other edge.

#include <optional>
#include <span>

#include "tvk/display.h"

namespace tvk {

enum class Tool {
    ShiftLeft,
    ShiftRight,
    ShiftUp,
    ShiftDown,
    RollLeft,
    RollRight,
    RollUp,
    RollDown,
    Invert,
    MirrorHorizontally,  // left and right change places
    MirrorVertically,    // top and bottom change places
    Clear,
};

void ApplyTool(Tool tool, std::span<ColumnByte> columns);

// The tool that takes `tool`'s result back to what it was given, for tools that lose nothing;
// none for the shifts and Clear.
std::optional<Tool> UndoingTool(Tool tool);

}  // namespace tvk
