/*
 * Draws the picture as a scrollable grid with a column ruler above it, and turns mouse and
 * keyboard input into selection changes and signals. It does not edit the picture itself: presses,
 * key moves and drags go out as currentCellMoved, cellDragged and dragEnded. Positions on screen
 * derive from the cell size and the horizontal scroll bar's value, so a change to either must be
 * followed by a repaint of both viewport and ruler. A selection model made in setModel holds the
 * current cell and the selection, and its signals lead back to Refresh.
 */
#include "pixel_grid_view.h"

#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "pixel_grid_model.h"
#include "tvk/display.h"

namespace tvkeditor {

// The strip above the grid. It is a separate widget because it lies outside the viewport, and it
// passes painting and the x of left-button presses and drags to the view. Its x matches the
// viewport's because resizeEvent gives both the same left edge and width.
class ColumnRuler : public QWidget {
  public:
    explicit ColumnRuler(PixelGridView* view) : QWidget(view), view_(view) {
        setObjectName(QStringLiteral("ruler"));
        setCursor(Qt::PointingHandCursor);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        view_->PaintRuler(painter, width());
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        view_->RulerPressed(event->position().toPoint().x(),
                            event->modifiers().testFlag(Qt::ShiftModifier));
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (event->buttons().testFlag(Qt::LeftButton))
            view_->RulerDragged(event->position().toPoint().x());
    }

  private:
    // Not owned; the view is this widget's parent and so outlives it.
    PixelGridView* view_;
};

namespace {

// Every `step` columns a number, the step a multiple of 10 wide enough for the numbers.
int LabelStep(int cell, int labelWidth) {
    // The steps run 10, 50, 100 and then double. With 2-pixel cells and 30-pixel labels, 10
    // columns give 20 pixels, short of the 36 needed, so the step is 50. The upper bound makes
    // sure that the loop ends.
    for (int step = 10;; step *= step % 100 == 10 ? 5 : 2) {
        if (step * cell >= labelWidth + 6 || step >= 10'000'000) return step;
    }
}

}  // namespace

PixelGridView::PixelGridView(QWidget* parent)
    : QAbstractScrollArea(parent), ruler_(new ColumnRuler(this)) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Leaves a strip free above the viewport, where resizeEvent places the ruler.
    setViewportMargins(0, RulerHeight, 0, 0);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::CrossCursor);
    // Tells Qt not to clear the background first, so paintEvent has to fill the whole area it is
    // asked for.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

void PixelGridView::setModel(PixelGridModel* model) {
    model_ = model;
    // The selection model is bound to one model, so a new model needs a new one. Deleting the old
    // one also ends its connections.
    delete selection_;
    selection_ = new QItemSelectionModel(model, this);
    // update has several overloads; this picks the one without arguments, which repaints the whole
    // viewport.
    connect(model, &QAbstractItemModel::dataChanged, viewport(), qOverload<>(&QWidget::update));
    for (auto signal :
         {&QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved}) {
        connect(model, signal, this, &PixelGridView::Refresh);
    }
    // A new picture is shown from its start.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        // The anchor belongs to the replaced picture. Without it, the next Shift move starts a new
        // range at its own cell.
        anchor_ = QModelIndex();
        Refresh();
        horizontalScrollBar()->setValue(0);
    });
    connect(selection_, &QItemSelectionModel::selectionChanged, this, &PixelGridView::Refresh);
    connect(selection_, &QItemSelectionModel::currentChanged, this, &PixelGridView::Refresh);
    Refresh();
}

int PixelGridView::columns() const {
    return model_ ? model_->columnCount() : 0;
}

QModelIndex PixelGridView::currentIndex() const {
    return selection_ ? selection_->currentIndex() : QModelIndex();
}

void PixelGridView::setCurrentIndex(const QModelIndex& index) {
    MoveCurrent(index, false);
}

// Gives the span from the leftmost to the rightmost selected column, whatever rows are selected
// and including gaps between ranges. A single selected cell counts as no selection, since merely
// moving the current cell selects it. Cells from column 3 to 7 give first 3, count 5.
std::optional<PixelGridView::ColumnRange> PixelGridView::SelectedColumns() const {
    if (!selection_) return std::nullopt;
    const QItemSelection selected = selection_->selection();
    if (selected.isEmpty()) return std::nullopt;
    int first = columns();
    int last = -1;
    qint64 cells = 0;
    for (const QItemSelectionRange& range : selected) {
        first = std::min(first, range.left());
        last = std::max(last, range.right());
        cells += qint64{range.width()} * range.height();
    }
    if (cells <= 1 || last < first) return std::nullopt;
    return ColumnRange{first, last - first + 1};
}

void PixelGridView::setCellSize(int pixels) {
    // Clamping comes before the comparison, so zooming further at either limit changes nothing and
    // emits no signal.
    pixels = std::clamp(pixels, SmallestCell, LargestCell);
    if (pixels == cell_) return;
    // Taken with the old cell size, so that the same column stays at the left edge. A scroll value
    // of 200 with 20-pixel cells is column 10; at 24 pixels it becomes 240.
    const qint64 firstColumn = horizontalScrollBar()->value() / cell_;
    cell_ = pixels;
    // Must come before setValue, which would otherwise clamp the new value to the old range.
    UpdateScrollRange();
    horizontalScrollBar()->setValue(static_cast<int>(firstColumn * cell_));
    viewport()->update();
    ruler_->update();
    emit cellSizeChanged(cell_);
}

// The cell's place in viewport coordinates, which may lie outside the visible part when scrolled.
QRect PixelGridView::visualRect(const QModelIndex& index) const {
    if (!index.isValid()) return QRect();
    return QRect(index.column() * cell_ - horizontalScrollBar()->value(), index.row() * cell_,
                 cell_, cell_);
}

int PixelGridView::ColumnAt(int x) const {
    const qint64 content = qint64{x} + horizontalScrollBar()->value();
    // Integer division rounds toward zero, so without this test a point 5 pixels left of the grid
    // would land in column 0. The result can also lie past the last column; callers clamp it or
    // let the model reject it.
    return content < 0 ? -1 : static_cast<int>(content / cell_);
}

QModelIndex PixelGridView::indexAt(const QPoint& point) const {
    // A small negative y would likewise divide to row 0. Points below or beside the grid get an
    // invalid index from the model.
    if (!model_ || point.y() < 0) return QModelIndex();
    return model_->index(point.y() / cell_, ColumnAt(point.x()));
}

void PixelGridView::scrollTo(const QModelIndex& index) {
    if (!index.isValid()) return;
    QScrollBar* bar = horizontalScrollBar();
    const int left = index.column() * cell_;
    const int width = viewport()->width();
    // Scrolls by the least that shows the whole cell. With 20-pixel cells, a 400-pixel viewport
    // and scroll value 0, column 20 ends at 420, so the value becomes 20.
    if (left < bar->value()) {
        bar->setValue(left);
    } else if (left + cell_ > bar->value() + width) {
        bar->setValue(left + cell_ - width);
    }
}

int PixelGridView::FullHeight() const {
    // Counts the scroll bar even while it is hidden, so the rows still fit when it appears.
    return tvk::DisplayRows * cell_ + RulerHeight + 2 * frameWidth() +
           horizontalScrollBar()->sizeHint().height();
}

void PixelGridView::UpdateScrollRange() {
    QScrollBar* bar = horizontalScrollBar();
    const int width = viewport()->width();
    // A grid narrower than the viewport gives a range of 0 to 0, and the scroll bar then hides.
    bar->setRange(0, std::max(0, columns() * cell_ - width));
    bar->setPageStep(width);
    bar->setSingleStep(cell_);
}

void PixelGridView::Refresh() {
    UpdateScrollRange();
    viewport()->update();
    ruler_->update();
}

void PixelGridView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    const QRect area = viewport()->geometry();
    // The viewport's geometry is in this widget's coordinates, as the ruler's must be.
    ruler_->setGeometry(area.left(), area.top() - RulerHeight, area.width(), RulerHeight);
    UpdateScrollRange();
}

// Replaces the base handling: painting reads the scroll value afresh, so a repaint is enough. The
// ruler is not part of the viewport and needs its own.
void PixelGridView::scrollContentsBy(int, int) {
    viewport()->update();
    ruler_->update();
}

void PixelGridView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.fillRect(event->rect(), colours.base());
    if (!model_) return;

    const tvk::PixelGrid& grid = model_->grid();
    const int scrolled = horizontalScrollBar()->value();
    // Only columns touching the area to repaint are visited, so the cost does not grow with the
    // picture's width. If the area lies wholly right of the grid, last is below first and no cell
    // is drawn.
    const int first = std::max(0, ColumnAt(event->rect().left()));
    const int last = std::min(columns() - 1, ColumnAt(event->rect().right()));
    const QItemSelection selected = selection_->selection();
    // Below 10 pixels a symbol is too small to read, so lit cells become filled blocks.
    const bool symbols = cell_ >= 10;
    const char32_t symbol = grid.mark();
    const QString markText = QString::fromUcs4(&symbol, 1);
    QFont font = painter.font();
    font.setPixelSize(std::max(6, cell_ * 3 / 5));
    painter.setFont(font);

    for (int column = first; column <= last; ++column) {
        const tvk::ColumnByte bits = grid.Column(column);
        for (int row = 0; row < tvk::DisplayRows; ++row) {
            const QRect cell(column * cell_ - scrolled, row * cell_, cell_, cell_);
            const bool isSelected = selected.contains(model_->index(row, column));
            if (isSelected) painter.fillRect(cell, colours.highlight());
            if (!tvk::IsLit(bits, row)) continue;
            const QColor ink =
                isSelected ? colours.highlightedText().color() : colours.text().color();
            if (symbols) {
                painter.setPen(ink);
                painter.drawText(cell, Qt::AlignCenter, markText);
            } else {
                painter.fillRect(cell.adjusted(1, 1, -1, -1), ink);
            }
        }
    }

    // Lines are drawn after the cells so that fills do not cover them. Each takes the last pixel
    // of its cell, for example x = 19 for column 0 at 20 pixels, and the loop runs to last + 1 for
    // the right edge of the last column.
    painter.setPen(colours.mid().color());
    const int right = (last + 1) * cell_ - scrolled;
    for (int column = first; column <= last + 1; ++column) {
        const int x = column * cell_ - scrolled - 1;
        painter.drawLine(x, 0, x, tvk::DisplayRows * cell_ - 1);
    }
    for (int row = 1; row <= tvk::DisplayRows; ++row) {
        painter.drawLine(first * cell_ - scrolled, row * cell_ - 1, right, row * cell_ - 1);
    }

    const QModelIndex current = currentIndex();
    if (current.isValid() && hasFocus()) {
        painter.setPen(QPen(colours.text().color(), 1, Qt::DotLine));
        // drawRect reaches one pixel beyond the rectangle's width and height. In a 20-pixel cell
        // the dots therefore run from 1 to 18, clear of the grid line at 19.
        painter.drawRect(visualRect(current).adjusted(1, 1, -2, -2));
    }
}

void PixelGridView::PaintRuler(QPainter& painter, int width) const {
    const QPalette& colours = palette();
    painter.fillRect(0, 0, width, RulerHeight, colours.window());
    if (!model_) return;
    QFont font = painter.font();
    font.setPixelSize(RulerHeight - 5);
    painter.setFont(font);
    // The column count has at least as many digits as any column number, so its width stands for
    // the widest label.
    const int labelWidth = painter.fontMetrics().horizontalAdvance(QString::number(columns()));
    const int step = LabelStep(cell_, labelWidth);
    const int scrolled = horizontalScrollBar()->value();
    // Rounded down to a multiple of 10, so column 47 at the left edge starts at 40 and the number
    // there can still show in part.
    const int first = std::max(0, ColumnAt(0)) / 10 * 10;
    const int last = std::min(columns() - 1, ColumnAt(width));

    const std::optional<ColumnRange> chosen = SelectedColumns();
    if (chosen) {
        painter.fillRect(chosen->first * cell_ - scrolled, 0, chosen->count * cell_, RulerHeight,
                         colours.highlight());
    }
    painter.setPen(colours.windowText().color());
    for (int column = first; column <= last; column += 10) {
        const int x = column * cell_ - scrolled;
        // The step is a multiple of 10, so every labelled column is among those visited. Labelled
        // ticks take the full height, the others half.
        const bool labelled = column % step == 0;
        painter.drawLine(x, labelled ? 0 : RulerHeight / 2, x, RulerHeight - 1);
        if (labelled) {
            painter.drawText(QRect(x + 2, 0, step * cell_ - 2, RulerHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, QString::number(column));
        }
    }
}

void PixelGridView::RulerPressed(int x, bool extend) {
    const int column = std::clamp(ColumnAt(x), 0, columns() - 1);
    // With Shift the anchor stays. A press at column 10 and then Shift presses at 15 and 5 select
    // 10 to 15 and then 5 to 10.
    if (!extend) rulerAnchor_ = column;
    SelectColumns(rulerAnchor_, column);
}

void PixelGridView::RulerDragged(int x) {
    SelectColumns(rulerAnchor_, std::clamp(ColumnAt(x), 0, columns() - 1));
}

void PixelGridView::SelectColumns(int from, int to) {
    if (!model_ || columns() == 0) return;
    // Dragging left of the anchor puts the ends in reverse order, so they are sorted first. The
    // range covers all rows, and the current cell stays where it was.
    const QItemSelection range(model_->index(0, std::min(from, to)),
                               model_->index(tvk::DisplayRows - 1, std::max(from, to)));
    selection_->select(range, QItemSelectionModel::ClearAndSelect);
}

void PixelGridView::MoveCurrent(const QModelIndex& index, bool extend) {
    if (!selection_ || !index.isValid()) return;
    // A plain move sets a new anchor; with extend the old one stays and the selection stretches
    // from it to the new cell.
    if (!extend || !anchor_.isValid()) anchor_ = index;
    // NoUpdate moves only the current cell and leaves the selection to the next call, which
    // replaces it with the rectangle from the anchor.
    selection_->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    selection_->select(QItemSelection(anchor_, index), QItemSelectionModel::ClearAndSelect);
}

void PixelGridView::mousePressEvent(QMouseEvent* event) {
    // Only the left button moves the current cell, as in a plain grid.
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex cell = indexAt(event->position().toPoint());
    if (!cell.isValid()) return;
    MoveCurrent(cell, event->modifiers().testFlag(Qt::ShiftModifier));
    scrollTo(cell);
    // A valid dragged_ marks a drag in progress; the move and release handlers do nothing without
    // it. It holds the last cell reached.
    dragged_ = cell;
    emit currentCellMoved();
}

void PixelGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a quick pair counts as a click of its own.
    mousePressEvent(event);
}

void PixelGridView::mouseMoveEvent(QMouseEvent* event) {
    if (!dragged_.isValid() || !event->buttons().testFlag(Qt::LeftButton)) return;
    const QPoint point = event->position().toPoint();
    // Outside the grid the drag follows the nearest edge cell instead of stopping.
    const int row = std::clamp(point.y() / cell_, 0, tvk::DisplayRows - 1);
    const QModelIndex cell = model_->index(row, std::clamp(ColumnAt(point.x()), 0, columns() - 1));
    if (cell.isValid() && cell != dragged_) DragTo(cell);
}

// Every cell on the straight line from the last one reached, so that a quick drag leaves no gaps.
void PixelGridView::DragTo(const QModelIndex& index) {
    const int fromColumn = dragged_.column();
    const int fromRow = dragged_.row();
    const int columnsAcross = index.column() - fromColumn;
    const int rowsAcross = index.row() - fromRow;
    // One step per cell along the longer direction, so neighbouring steps touch at least at a
    // corner. From column 2, row 1 to column 6, row 3 it emits (3,2), (4,2), (5,3) and (6,3). The
    // starting cell is left out because it was reported already.
    const int steps = std::max(std::abs(columnsAcross), std::abs(rowsAcross));
    for (int step = 1; step <= steps; ++step) {
        const int column =
            fromColumn + static_cast<int>(std::lround(double(columnsAcross) * step / steps));
        const int row = fromRow + static_cast<int>(std::lround(double(rowsAcross) * step / steps));
        emit cellDragged(column, row);
    }
    dragged_ = index;
}

void PixelGridView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragged_.isValid()) return;
    // Cleared before the signal, so that the drag is already over for whatever answers it. A
    // release without a press on a cell emits nothing.
    dragged_ = QModelIndex();
    emit dragEnded();
}

void PixelGridView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    // Keys not handled here go to the base class, so that scrolling and shortcuts keep working.
    if (!model_ || !current.isValid()) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    int column = current.column();
    int row = current.row();
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            column += event->key() == Qt::Key_Left ? -1 : 1;
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
            row += event->key() == Qt::Key_Up ? -1 : 1;
            break;
        case Qt::Key_Home:
        case Qt::Key_End:
            column = event->key() == Qt::Key_Home ? 0 : columns() - 1;
            break;
        default:
            QAbstractScrollArea::keyPressEvent(event);
            return;
    }
    const QModelIndex next = model_->index(row, column);
    // A step past the edge yields an invalid index, so the current cell stops there and does not
    // wrap round.
    if (!next.isValid() || next == current) return;
    MoveCurrent(next, event->modifiers().testFlag(Qt::ShiftModifier));
    scrollTo(next);
    emit currentCellMoved();
}

void PixelGridView::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 for one notch of an ordinary wheel. With Ctrl each full notch changes the
    // cell size by 2 pixels; smaller movements count as 0 and neither zoom nor scroll.
    const int steps = event->angleDelta().y() / 120;
    if (event->modifiers().testFlag(Qt::ControlModifier)) {
        if (steps != 0) setCellSize(cell_ + 2 * steps);
        return;
    }
    // The grid scrolls only sideways, so the wheel scrolls it that way.
    const int delta =
        event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
    // One notch scrolls three columns: 120 * 3 * 20 / 120 = 60 pixels with 20-pixel cells.
    // Multiplying before dividing keeps fine touchpad movements, so a delta of 40 still gives 20
    // pixels. Turning the wheel up moves toward the start.
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta * 3 * cell_ / 120);
}

}  // namespace tvkeditor
