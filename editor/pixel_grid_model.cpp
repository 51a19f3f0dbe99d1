#include "pixel_grid_model.h"

#include <utility>

namespace tvkeditor {

namespace {

QString SymbolText(char32_t symbol) {
    return QString::fromUcs4(&symbol, 1);
}

}  // namespace

PixelGridModel::PixelGridModel(QObject* parent)
    : QAbstractTableModel(parent), mark_(SymbolText(grid_.mark())) {}

void PixelGridModel::ToggleCell(int column, int row) {
    const QModelIndex cell = index(row, column);
    if (!cell.isValid()) return;
    grid_.ToggleCell(column, row);
    modified_ = true;
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

bool PixelGridModel::SetColumnCount(std::int64_t count) {
    const int before = grid_.columns();
    const std::int64_t after = count < 1 ? 1 : count;
    if (after > tvk::PixelGrid::MaxColumns) return false;
    if (after == before) return true;

    const int changed = static_cast<int>(after);
    if (after > before) {
        beginInsertColumns(QModelIndex(), before, changed - 1);
        grid_.SetColumnCount(after);
        endInsertColumns();
    } else {
        beginRemoveColumns(QModelIndex(), changed, before - 1);
        grid_.SetColumnCount(after);
        endRemoveColumns();
    }
    modified_ = true;
    return true;
}

void PixelGridModel::ChangeFillSymbol(const QString& text) {
    const char32_t before = grid_.mark();
    grid_.ChangeFillSymbol(text.toStdU32String());
    if (grid_.mark() == before) return;
    mark_ = SymbolText(grid_.mark());
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::DisplayRole});
}

bool PixelGridModel::LoadImage(tvk::ColumnImage columns) {
    beginResetModel();
    const bool loaded = grid_.LoadImage(std::move(columns));
    endResetModel();
    if (loaded) modified_ = false;
    return loaded;
}

int PixelGridModel::rowCount(const QModelIndex& parent) const {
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
