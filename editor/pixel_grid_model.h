#pragma once

// The picture as the grid view sees it: 8 rows and one column per picture column, each lit cell
// showing the mark symbol, each dark one empty. Every change to the picture goes through here so
// that the view follows it, and every change but opening a file is an undo step on undoStack().
// Whether the picture has changed since it was last opened or saved is the stack's clean state.

#include <QAbstractTableModel>
#include <QString>
#include <QUndoStack>
#include <cstdint>
#include <span>
#include <vector>

#include "pixel_grid.h"

namespace tvkeditor {

class PixelGridModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    explicit PixelGridModel(QObject* parent = nullptr);

    const tvk::PixelGrid& grid() const { return grid_; }
    QUndoStack& undoStack() { return undo_; }
    // True when the picture has changed since it was last opened or saved.
    bool modified() const { return !undo_.isClean(); }
    void MarkSaved() { undo_.setClean(); }

    // Toggles one cell and starts a stroke: the cells ContinueStroke passes over then take this
    // cell's new state, all in the same undo step, until EndStroke.
    void ToggleCell(int column, int row);
    void ContinueStroke(int column, int row);
    void EndStroke();

    bool SetColumnCount(std::int64_t count);
    void ApplyTool(tvk::Tool tool, int first, int count);
    // Replaces `removed` columns from `at` on with `inserted` as one undo step named `name`.
    // False, with nothing changed, when the range is outside the picture or the result would
    // be empty or too wide.
    bool Splice(int at, int removed, std::span<const tvk::ColumnByte> inserted,
                const QString& name);
    void ChangeFillSymbol(const QString& text);
    // Takes a whole picture as a file opened: the undo steps are forgotten and it counts as saved.
    bool LoadImage(tvk::ColumnImage columns);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The changes themselves, without undo steps, for the undo steps to call.
    struct ColumnChange {
        int column;
        tvk::ColumnByte before;
        tvk::ColumnByte after;
    };
    void PutColumns(std::span<const ColumnChange> changes, bool undoing);
    void PutTool(tvk::Tool tool, int first, int count);
    void PutSplice(int at, int removed, std::span<const tvk::ColumnByte> inserted);
    void PutColumnCount(int count);

  private:
    void ColumnsChanged(int first, int last);

    tvk::PixelGrid grid_;
    QString mark_;  // grid_.mark() as text, made once per change rather than once per cell shown
    QUndoStack undo_;
    int stroke_ = 0;  // the undo steps of one stroke share this number and merge
    bool strokeOpen_ = false;
    bool strokeLights_ = false;
};

}  // namespace tvkeditor
