/*
 * Holds the picture as a vector of column bytes and keeps its width between 1 and MaxColumns
 * through every change of size. Operations that could break that limit test first and return false
 * before touching anything. Single cells outside the grid read as dark and ignore toggling, but
 * ApplyTool takes its range unchecked.
 */
#include "pixel_grid.h"

#include <algorithm>
#include <utility>

namespace tvk {

bool PixelGrid::Contains(int column, int row) const {
    return column >= 0 && column < columns() && row >= 0 && row < DisplayRows;
}

bool PixelGrid::IsLit(int column, int row) const {
    if (!Contains(column, row)) return false;
    return tvk::IsLit(columns_[static_cast<std::size_t>(column)], row);
}

void PixelGrid::ToggleCell(int column, int row) {
    if (!Contains(column, row)) return;
    columns_[static_cast<std::size_t>(column)] ^= RowBit(row);
}

void PixelGrid::ApplyTool(Tool tool, int first, int count) {
    // The caller must make sure that first and count lie in the grid, since subspan does not check
    // them.
    tvk::ApplyTool(tool, std::span(columns_).subspan(static_cast<std::size_t>(first),
                                                     static_cast<std::size_t>(count)));
}

bool PixelGrid::CanSplice(int at, int removed, std::size_t inserted) const {
    // The sums are 64-bit, so large arguments cannot wrap round and slip through. With 75 columns,
    // removing 75 and inserting none leaves 0 and is refused.
    const std::int64_t after =
        std::int64_t{columns()} - removed + static_cast<std::int64_t>(inserted);
    return at >= 0 && removed >= 0 && at + std::int64_t{removed} <= columns() && after >= 1 &&
           after <= MaxColumns;
}

bool PixelGrid::Splice(int at, int removed, std::span<const ColumnByte> inserted) {
    if (!CanSplice(at, removed, inserted.size())) return false;
    const auto start = columns_.begin() + at;
    // The shared length is overwritten in place and only the difference moves the columns behind
    // it. Replacing 3 columns with 5 copies 3 and inserts 2; replacing 5 with 3 copies 3 and
    // erases 2; equal lengths erase an empty range.
    const std::size_t overwritten = std::min(static_cast<std::size_t>(removed), inserted.size());
    std::copy_n(inserted.begin(), overwritten, start);
    if (inserted.size() > overwritten) {
        columns_.insert(start + static_cast<std::ptrdiff_t>(overwritten),
                        inserted.begin() + static_cast<std::ptrdiff_t>(overwritten),
                        inserted.end());
    } else {
        columns_.erase(start + static_cast<std::ptrdiff_t>(overwritten), start + removed);
    }
    return true;
}

bool PixelGrid::SetColumnCount(std::int64_t count) {
    if (count > MaxColumns) return false;
    columns_.resize(static_cast<std::size_t>(count < 1 ? 1 : count), 0);
    return true;
}

void PixelGrid::ChangeFillSymbol(std::u32string_view text) {
    if (text.empty()) {
        // Only the typed symbol is cleared; mark_ stays, so lit cells remain visible.
        fill_.clear();
        return;
    }
    mark_ = text.front();
    fill_.assign(1, mark_);
}

bool PixelGrid::LoadImage(ColumnImage columns) {
    if (columns.size() > static_cast<std::size_t>(MaxColumns)) return false;
    columns_ = std::move(columns);
    // Keeps the rule that the grid has at least one column.
    if (columns_.empty()) columns_.push_back(0);
    return true;
}

}  // namespace tvk
