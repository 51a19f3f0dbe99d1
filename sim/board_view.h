#pragma once

// The board on screen: 8 x 180 round lights, lit or unlit, scaled to the space given.

#include <QRectF>
#include <QString>
#include <QWidget>

#include "tvk/display.h"

class QPainter;

namespace tvksim {

// Paints the board centred in `area`, as large as fits, on black.
void PaintBoard(QPainter& painter, const QRectF& area, const tvk::DisplayFrame& frame);

// Writes the board as a PNG picture with `pixelsPerLight` pixels per light. False on failure.
bool SaveBoardPicture(const QString& path, const tvk::DisplayFrame& frame, int pixelsPerLight = 6);

class BoardWidget : public QWidget {
    Q_OBJECT
  public:
    explicit BoardWidget(QWidget* parent = nullptr);

    void ShowFrame(const tvk::DisplayFrame& frame);
    const tvk::DisplayFrame& Frame() const { return frame_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    tvk::DisplayFrame frame_{};
};

}  // namespace tvksim
