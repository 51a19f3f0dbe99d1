/*
 * Puts a PixelGrid behind Qt's table model interface and makes its edits undoable. A public edit
 * checks its arguments and pushes an undo step; QUndoStack::push runs the step's redo at once, and
 * the steps do their work through the Put methods, which change the grid and tell the views. Cells
 * toggled in one mouse stroke share a stroke number, and the other undoable edits end the stroke
 * first. The fill symbol and loading a file bypass the undo stack.
 */
#include "pixel_grid_model.h"

#include <utility>

#include "picture_edits.h"

namespace tvkeditor {

namespace {

QString SymbolText(char32_t symbol) {
    return QString::fromUcs4(&symbol, 1);
}

}  // namespace

// mark_ is made from grid_, so grid_ must stay declared before it in the class.
PixelGridModel::PixelGridModel(QObject* parent)
    : QAbstractTableModel(parent), mark_(SymbolText(grid_.mark())) {}

void PixelGridModel::ToggleCell(int column, int row) {
    // index() gives an invalid index for a cell outside the table, which serves as the bounds
    // check before grid_.Column, which has none.
    if (!index(row, column).isValid()) return;
    const tvk::ColumnByte before = grid_.Column(column);
    const auto after = static_cast<tvk::ColumnByte>(before ^ tvk::RowBit(row));
    // A fresh number keeps this stroke apart from the one before, even if EndStroke was not called
    // in between.
    ++stroke_;
    strokeOpen_ = true;
    strokeLights_ = tvk::IsLit(after, row);
    // The stack takes ownership of the step, hence release(). The grid changes during push, not
    // before it.
    undo_.push(StrokeEdit(*this, {column, before, after}, stroke_).release());
}

void PixelGridModel::ContinueStroke(int column, int row) {
    if (!strokeOpen_ || !index(row, column).isValid()) return;
    // Cells already in the stroke's state are skipped, so passing over a cell twice does not
    // toggle it back. Past this point the cell differs, and flipping its bit gives the wanted
    // state.
    if (grid_.IsLit(column, row) == strokeLights_) return;
    const tvk::ColumnByte before = grid_.Column(column);
    const auto after = static_cast<tvk::ColumnByte>(before ^ tvk::RowBit(row));
    undo_.push(StrokeEdit(*this, {column, before, after}, stroke_).release());
}

void PixelGridModel::EndStroke() {
    strokeOpen_ = false;
    ++stroke_;
}

bool PixelGridModel::SetColumnCount(std::int64_t count) {
    // Raised to 1 just as the grid does it, so that asking for 0 columns on a one-column picture
    // counts as no change and adds no undo step.
    const std::int64_t after = count < 1 ? 1 : count;
    if (after > tvk::PixelGrid::MaxColumns) return false;
    if (after == grid_.columns()) return true;
    EndStroke();
    undo_.push(ColumnCountEdit(*this, static_cast<int>(after)).release());
    return true;
}

void PixelGridModel::ApplyTool(tvk::Tool tool, int first, int count) {
    // The end is computed in 64 bits so that it cannot overflow. This check is what
    // PixelGrid::ApplyTool relies on.
    if (first < 0 || count < 1 || first + std::int64_t{count} > grid_.columns()) return;
    EndStroke();
    undo_.push(ToolEdit(*this, tool, first, count).release());
}

bool PixelGridModel::Splice(int at, int removed, std::span<const tvk::ColumnByte> inserted,
                            const QString& name) {
    if (!grid_.CanSplice(at, removed, inserted.size())) return false;
    // Replacing nothing with nothing succeeds without leaving an empty undo step.
    if (removed == 0 && inserted.empty()) return true;
    EndStroke();
    undo_.push(SpliceEdit(*this, at, removed, inserted, name).release());
    return true;
}

void PixelGridModel::ChangeFillSymbol(const QString& text) {
    const char32_t before = grid_.mark();
    grid_.ChangeFillSymbol(text.toStdU32String());
    // Emptying the fill box or typing the same symbol leaves the mark alone, so there is nothing
    // to redraw.
    if (grid_.mark() == before) return;
    mark_ = SymbolText(grid_.mark());
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

bool PixelGridModel::LoadImage(tvk::ColumnImage columns) {
    // Tested before anything else, so a refused picture leaves the undo steps and the grid as they
    // were.
    if (columns.size() > static_cast<std::size_t>(tvk::PixelGrid::MaxColumns)) return false;
    EndStroke();
    // The old steps describe columns of the old picture and would not fit the new one. Clearing
    // also puts the stack in its clean state.
    undo_.clear();
    beginResetModel();
    grid_.LoadImage(std::move(columns));
    endResetModel();
    return true;
}

void PixelGridModel::PutColumns(std::span<const ColumnChange> changes, bool undoing) {
    for (const ColumnChange& change : changes) {
        grid_.SetColumn(change.column, undoing ? change.before : change.after);
        ColumnsChanged(change.column, change.column);
    }
}

void PixelGridModel::PutTool(tvk::Tool tool, int first, int count) {
    grid_.ApplyTool(tool, first, count);
    ColumnsChanged(first, first + count - 1);
}

void PixelGridModel::PutSplice(int at, int removed, std::span<const tvk::ColumnByte> inserted) {
    // Columns present before and after count as changed, the rest as inserted or removed, matching
    // how PixelGrid::Splice works. At 10, replacing 5 columns with 3 removes 13 to 14 and changes
    // 10 to 12; replacing 2 with 5 inserts 12 to 14 and changes 10 to 11.
    const int kept = std::min(removed, static_cast<int>(inserted.size()));
    const int added = static_cast<int>(inserted.size()) - removed;
    if (added > 0) {
        // Qt requires the begin call before the data changes and the matching end call after it,
        // so that selections and persistent indexes are adjusted.
        beginInsertColumns(QModelIndex(), at + removed, at + removed + added - 1);
    } else if (added < 0) {
        beginRemoveColumns(QModelIndex(), at + kept, at + removed - 1);
    }
    grid_.Splice(at, removed, inserted);
    if (added > 0) endInsertColumns();
    if (added < 0) endRemoveColumns();
    if (kept > 0) ColumnsChanged(at, at + kept - 1);
}

void PixelGridModel::PutColumnCount(int count) {
    const int before = grid_.columns();
    if (count > before) {
        beginInsertColumns(QModelIndex(), before, count - 1);
        grid_.SetColumnCount(count);
        endInsertColumns();
    } else if (count < before) {
        // The columns from count on go: cutting 75 to 70 removes 70 to 74.
        beginRemoveColumns(QModelIndex(), count, before - 1);
        grid_.SetColumnCount(count);
        endRemoveColumns();
    }
}

void PixelGridModel::ColumnsChanged(int first, int last) {
    emit dataChanged(index(0, first), index(tvk::DisplayRows - 1, last), {Qt::DisplayRole});
}

int PixelGridModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows or columns.
    return parent.isValid() ? 0 : tvk::DisplayRows;
}

int PixelGridModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : grid_.columns();
}

QVariant PixelGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return QVariant();
    switch (role) {
        case Qt::DisplayRole:
            return grid_.IsLit(index.column(), index.row()) ? mark_ : QString();
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        default:
            return QVariant();
    }
}

Qt::ItemFlags PixelGridModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace tvkeditor
