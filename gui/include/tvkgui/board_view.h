#pragma once

// The board on screen: 8 x 180 round lights, lit or unlit, scaled to the space given. The
// simulator's window is one; the windows that send to the display show what they sent in one.

#include <QRectF>
#include <QString>
#include <QWidget>
#include <span>

#include "tvk/display.h"

class QPainter;

namespace tvkgui {

// Paints `columns` as the board shows them, one light every `pitch` pixels, from the top left
// corner of `area`, on black; what does not fit in `area` is left out.
void PaintLights(QPainter& painter, const QRectF& area, std::span<const tvk::ColumnByte> columns,
                 double pitch);

// Paints the board centred in `area`, as large as fits, on black.
void PaintBoard(QPainter& painter, const QRectF& area, const tvk::DisplayFrame& frame);

// Writes the board as a PNG picture with `pixelsPerLight` pixels per light. False on failure.
bool SaveBoardPicture(const QString& path, const tvk::DisplayFrame& frame, int pixelsPerLight = 6);

// Writes a wall of boards as one PNG picture: `frames` in their places from the top left along
// each row, `columns` boards to a row, one light's width of black between neighbours.
bool SaveWallPicture(const QString& path, std::span<const tvk::DisplayFrame> frames, int columns,
                     int pixelsPerLight = 6);

class BoardWidget : public QWidget {
    Q_OBJECT
  public:
    // `pixelsPerLight` is the size it asks for; it draws at any size it is given.
    explicit BoardWidget(int pixelsPerLight = 7, QWidget* parent = nullptr);

    void ShowFrame(const tvk::DisplayFrame& frame);
    const tvk::DisplayFrame& Frame() const { return frame_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int pixelsPerLight_;
    tvk::DisplayFrame frame_{};
};

}  // namespace tvkgui
