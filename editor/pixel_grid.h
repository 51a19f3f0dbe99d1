#pragma once

// The picture being edited: 8 rows by any number of columns, held as one column byte per column
// (the picture file's own form), together with the symbol that marks lit cells on screen.
//
// The grid on screen shows a lit cell with the mark symbol and a dark one empty. The mark is the
// fill symbol the user typed, or, while the fill box is empty, the last symbol that was not
// empty, so that what is shown, what is toggled and what is saved always agree.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "picture_tools.h"
#include "tvk/display.h"

namespace tvk {

class PixelGrid {
  public:
    static constexpr int StartColumns = 75;
    // The widest picture the editor holds: 2^24 columns, a 16 MiB file. At 20 pixels a column
    // the widest grid stays well within the int pixel coordinates of the view.
    static constexpr int MaxColumns = 16'777'216;
    static constexpr char32_t StartSymbol = U'X';

    PixelGrid() : columns_(StartColumns, 0) {}

    int columns() const { return static_cast<int>(columns_.size()); }
    bool IsLit(int column, int row) const;

    // The fill symbol as typed: one character or none.
    const std::u32string& fill() const { return fill_; }
    // The symbol lit cells show: the fill symbol, or the last one that was not empty.
    char32_t mark() const { return mark_; }

    // Lights a dark cell, darkens a lit one. Cells outside the grid are ignored.
    void ToggleCell(int column, int row);

    ColumnByte Column(int column) const { return columns_[static_cast<std::size_t>(column)]; }
    void SetColumn(int column, ColumnByte value) {
        columns_[static_cast<std::size_t>(column)] = value;
    }

    // Columns first .. first + count - 1, which must lie in the grid.
    std::span<const ColumnByte> Columns(int first, int count) const {
        return std::span(columns_).subspan(static_cast<std::size_t>(first),
                                           static_cast<std::size_t>(count));
    }
    void ApplyTool(Tool tool, int first, int count);

    // Replaces `removed` columns from `at` on with `inserted`. Refused (false, nothing changes)
    // when the range is not in the grid or the result would be empty or wider than MaxColumns.
    bool Splice(int at, int removed, std::span<const ColumnByte> inserted);
    bool CanSplice(int at, int removed, std::size_t inserted) const;

    // Sets the number of columns, at least 1. Columns cut off are forgotten: growing the grid
    // again adds dark columns. A count above MaxColumns is refused (false, nothing changes).
    bool SetColumnCount(std::int64_t count);

    // Takes the first character of `text` as the fill symbol; when there is one, every lit cell
    // shows it from now on. An empty text keeps the current mark.
    void ChangeFillSymbol(std::u32string_view text);

    // The bytes of the picture file: one column byte per column, left to right.
    std::span<const ColumnByte> SaveImage() const { return columns_; }

    // Takes a picture file's bytes as the whole picture; no bytes give one dark column.
    // A picture wider than MaxColumns is refused (false, nothing changes).
    bool LoadImage(ColumnImage columns);

  private:
    bool Contains(int column, int row) const;

    ColumnImage columns_;
    std::u32string fill_{StartSymbol};
    char32_t mark_ = StartSymbol;
};

}  // namespace tvk
