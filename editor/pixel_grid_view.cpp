#include "pixel_grid_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include "tvk/display.h"

namespace tvkeditor {

namespace {

// Every section the same fixed size, so that the header never measures sections one by one.
void UseFixedSections(QHeaderView* header, int size) {
    header->setMinimumSectionSize(size);
    header->setDefaultSectionSize(size);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->hide();
}

}  // namespace

PixelGridView::PixelGridView(QWidget* parent) : QTableView(parent) {
    UseFixedSections(horizontalHeader(), CellSize);
    UseFixedSections(verticalHeader(), CellSize);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);
    setWordWrap(false);
    viewport()->setCursor(Qt::CrossCursor);
}

int PixelGridView::FullHeight() const {
    return tvk::DisplayRows * CellSize + 2 * frameWidth() +
           horizontalScrollBar()->sizeHint().height();
}

void PixelGridView::mousePressEvent(QMouseEvent* event) {
    // Only the left button moves the current cell, as in a plain grid.
    if (event->button() != Qt::LeftButton) return;
    QTableView::mousePressEvent(event);
    if (indexAt(event->position().toPoint()).isValid()) emit currentCellMoved();
}

void PixelGridView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a quick pair counts as a click of its own.
    mousePressEvent(event);
}

void PixelGridView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex before = currentIndex();
    QTableView::keyPressEvent(event);
    if (currentIndex().isValid() && currentIndex() != before) emit currentCellMoved();
}

}  // namespace tvkeditor
