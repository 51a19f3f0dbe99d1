#include "pixel_grid.h"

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

bool PixelGrid::SetColumnCount(std::int64_t count) {
    if (count > MaxColumns) return false;
    columns_.resize(static_cast<std::size_t>(count < 1 ? 1 : count), 0);
    return true;
}

void PixelGrid::ChangeFillSymbol(std::u32string_view text) {
    if (text.empty()) {
        fill_.clear();
        return;
    }
    mark_ = text.front();
    fill_.assign(1, mark_);
}

bool PixelGrid::LoadImage(ColumnImage columns) {
    if (columns.size() > static_cast<std::size_t>(MaxColumns)) return false;
    columns_ = std::move(columns);
    if (columns_.empty()) columns_.push_back(0);
    return true;
}

}  // namespace tvk
