#pragma once

// The editor's grid: 8 rows of square cells under a column ruler, a horizontal scroll bar only,
// a crosshair cursor, range selection and no in-place editing. Only the cells in sight are
// painted and nothing is kept per column, so a picture of any width costs the same.
//
// A left click or an arrow key that puts the current cell somewhere reports `currentCellMoved`,
// a click on the cell that is already current included. Dragging on from a click reports each
// cell passed over (`cellDragged`) and then `dragEnded`. Shift with a click or an arrow key
// stretches the selection from where it started; a click or a drag on the ruler selects whole
// columns. Ctrl with the wheel zooms.

#include <QAbstractScrollArea>
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <optional>

class QItemSelectionModel;

namespace tvkeditor {

class PixelGridModel;
class ColumnRuler;

class PixelGridView : public QAbstractScrollArea {
    Q_OBJECT

  public:
    static constexpr int CellSize = 20;  // at the start
    static constexpr int SmallestCell = 4;
    static constexpr int LargestCell = 40;
    static constexpr int RulerHeight = 16;

    explicit PixelGridView(QWidget* parent = nullptr);

    void setModel(PixelGridModel* model);
    QItemSelectionModel* selectionModel() const { return selection_; }

    QModelIndex currentIndex() const;
    // Makes `index` current and the only cell selected, as a click does, but reports nothing.
    void setCurrentIndex(const QModelIndex& index);

    // The columns the selection covers, unless it is no more than one cell: a single cell is
    // where the user last clicked rather than a choice of columns.
    struct ColumnRange {
        int first;
        int count;
    };
    std::optional<ColumnRange> SelectedColumns() const;

    int cellSize() const { return cell_; }
    void setCellSize(int pixels);  // kept within SmallestCell .. LargestCell
    int columnWidth(int) const { return cell_; }
    int rowHeight(int) const { return cell_; }
    int rowViewportPosition(int row) const { return row * cell_; }
    QRect visualRect(const QModelIndex& index) const;
    QModelIndex indexAt(const QPoint& point) const;
    // Scrolls as little as shows the whole cell.
    void scrollTo(const QModelIndex& index);

    // The height that shows all 8 rows and the ruler above the scroll bar.
    int FullHeight() const;

    // Paints the ruler over `width` pixels of the viewport.
    void PaintRuler(QPainter& painter, int width) const;
    void RulerPressed(int x, bool extend);
    void RulerDragged(int x);

  signals:
    void currentCellMoved();
    void cellDragged(int column, int row);
    void dragEnded();
    void cellSizeChanged(int pixels);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    int columns() const;
    int ColumnAt(int x) const;  // may lie outside the picture
    void UpdateScrollRange();
    void Refresh();
    // Makes `index` current; with `extend` the selection runs from the anchor to it, otherwise
    // it is the only cell selected and the new anchor.
    void MoveCurrent(const QModelIndex& index, bool extend);
    void SelectColumns(int from, int to);
    void DragTo(const QModelIndex& index);

    PixelGridModel* model_ = nullptr;
    QItemSelectionModel* selection_ = nullptr;
    ColumnRuler* ruler_;
    int cell_ = CellSize;
    QPersistentModelIndex anchor_;
    int rulerAnchor_ = 0;
    QModelIndex dragged_;  // the last cell a drag reached; invalid when no drag goes on
};

}  // namespace tvkeditor
