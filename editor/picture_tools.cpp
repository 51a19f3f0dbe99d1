/*
 * Changes a run of column bytes in place, one tool at a time. Sideways tools move whole bytes
 * along the run, while up, down, invert and vertical mirror work on the bits inside each byte
 * through EachColumn. UndoingTool pairs each tool that loses nothing with the one that reverses
 * it, so such a change can be taken back without a copy of the old columns.
 */
#include "picture_tools.h"

#include <algorithm>
#include <array>

namespace tvk {

namespace {

// Row 0 is bit 7, so moving the lights up one row moves every bit one place to the left.
ColumnByte Up(ColumnByte column, bool roll) {
    // The shift is done in int and the cast drops what passes bit 7. 0x81 becomes 0x02, or 0x03
    // when rolling, because the old top bit returns as bit 0.
    return static_cast<ColumnByte>((column << 1) | (roll ? column >> 7 : 0));
}

ColumnByte Down(ColumnByte column, bool roll) {
    // 0x81 becomes 0x40. When rolling, column << 7 puts the old bit 0 at bit 7, the cast drops the
    // higher bits, and the result is 0xC0.
    return static_cast<ColumnByte>((column >> 1) | (roll ? column << 7 : 0));
}

// Builds the lookup table for the vertical mirror: bit 0 trades places with bit 7, bit 1 with bit
// 6 and so on, so 0x03 maps to 0xC0.
constexpr std::array<ColumnByte, 256> ReversedBits() {
    std::array<ColumnByte, 256> table{};
    for (int value = 0; value < 256; ++value) {
        int reversed = 0;
        for (int bit = 0; bit < 8; ++bit) {
            if (value & (1 << bit)) reversed |= 1 << (7 - bit);
        }
        table[static_cast<std::size_t>(value)] = static_cast<ColumnByte>(reversed);
    }
    return table;
}

template <typename Change>
void EachColumn(std::span<ColumnByte> columns, Change change) {
    std::transform(columns.begin(), columns.end(), columns.begin(), change);
}

}  // namespace

void ApplyTool(Tool tool, std::span<ColumnByte> columns) {
    // The cases below use front(), back() and begin() + 1, which need at least one column.
    if (columns.empty()) return;
    static constexpr std::array<ColumnByte, 256> reversed = ReversedBits();
    switch (tool) {
        case Tool::ShiftLeft:
            std::shift_left(columns.begin(), columns.end(), 1);
            // std::shift_left moves the others down but does not clear the vacated last place, so
            // it is darkened here.
            columns.back() = 0;
            break;
        case Tool::ShiftRight:
            std::shift_right(columns.begin(), columns.end(), 1);
            columns.front() = 0;
            break;
        case Tool::RollLeft:
            // Columns 1, 2, 3 become 2, 3, 1; a single column stays as it is.
            std::rotate(columns.begin(), columns.begin() + 1, columns.end());
            break;
        case Tool::RollRight:
            std::rotate(columns.begin(), columns.end() - 1, columns.end());
            break;
        case Tool::ShiftUp:
        case Tool::RollUp:
            EachColumn(columns,
                       [roll = tool == Tool::RollUp](ColumnByte c) { return Up(c, roll); });
            break;
        case Tool::ShiftDown:
        case Tool::RollDown:
            EachColumn(columns,
                       [roll = tool == Tool::RollDown](ColumnByte c) { return Down(c, roll); });
            break;
        case Tool::Invert:
            EachColumn(columns, [](ColumnByte c) { return static_cast<ColumnByte>(~c); });
            break;
        case Tool::MirrorHorizontally:
            std::reverse(columns.begin(), columns.end());
            break;
        case Tool::MirrorVertically:
            EachColumn(columns, [](ColumnByte c) { return reversed[c]; });
            break;
        case Tool::Clear:
            std::fill(columns.begin(), columns.end(), ColumnByte{0});
            break;
    }
}

std::optional<Tool> UndoingTool(Tool tool) {
    switch (tool) {
        case Tool::RollLeft:
            return Tool::RollRight;
        case Tool::RollRight:
            return Tool::RollLeft;
        case Tool::RollUp:
            return Tool::RollDown;
        case Tool::RollDown:
            return Tool::RollUp;
        // Applying any of these three twice gives the starting columns again, so each is its own
        // reverse.
        case Tool::Invert:
        case Tool::MirrorHorizontally:
        case Tool::MirrorVertically:
            return tool;
        default:
            // The lights that fell off or were cleared cannot be worked out from the result.
            return std::nullopt;
    }
}

}  // namespace tvk
