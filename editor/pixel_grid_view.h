#pragma once

// The editor's grid: 20 x 20 cells without headers, a horizontal scroll bar only, a crosshair
// cursor, range selection and no in-place editing. It reports `currentCellMoved` each time the
// user puts the current cell somewhere with the mouse or the keyboard, including a click on the
// cell that is already current, which the selection model alone would not report.

#include <QTableView>

namespace tvkeditor {

class PixelGridView : public QTableView {
    Q_OBJECT

  public:
    static constexpr int CellSize = 20;

    explicit PixelGridView(QWidget* parent = nullptr);

    // The height that shows all 8 rows above the scroll bar.
    int FullHeight() const;

  signals:
    void currentCellMoved();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace tvkeditor
