/*
 * Draws display frames as grids of round lights, on a widget or into a PNG file. PaintBoard fits a
 * whole frame into a rectangle and hands the resulting pitch to PaintLights, which draws the
 * lights. The widget and the saved pictures both go through PaintBoard, so they look alike.
 */
#include "tvkgui/board_view.h"

#include <QImage>
#include <QPainter>

#include <algorithm>

namespace tvkgui {

namespace {

const QColor Background(0, 0, 0);
const QColor LitLight(255, 176, 32);
const QColor UnlitLight(48, 36, 24);

// Share of the distance between light centres that a light's diameter takes.
constexpr double LightSize = 0.8;

}  // namespace

void PaintLights(QPainter& painter, const QRectF& area, std::span<const tvk::ColumnByte> columns,
                 double pitch) {
    painter.fillRect(area, Background);
    if (pitch <= 0) return;
    // The extra one keeps a column that is only partly inside the area: width 100 at pitch 8 gives
    // 13, the last column starting at 96.
    const std::size_t shown =
        std::min(columns.size(), static_cast<std::size_t>(area.width() / pitch + 1));
    // At pitch 10 the radius is 4, which leaves 2 dark pixels between neighbouring lights.
    const double radius = pitch * LightSize / 2;
    painter.save();
    // Below three pixels a light, smoothing blurs the lights into one another.
    painter.setRenderHint(QPainter::Antialiasing, pitch > 2);
    painter.setPen(Qt::NoPen);
    for (std::size_t column = 0; column < shown; ++column) {
        for (int row = 0; row < tvk::DisplayRows; ++row) {
            painter.setBrush(tvk::IsLit(columns[column], row) ? LitLight : UnlitLight);
            const QPointF centre(area.left() + (static_cast<double>(column) + 0.5) * pitch,
                                 area.top() + (row + 0.5) * pitch);
            painter.drawEllipse(centre, radius, radius);
        }
    }
    painter.restore();
}

void PaintBoard(QPainter& painter, const QRectF& area, const tvk::DisplayFrame& frame) {
    painter.fillRect(area, Background);
    // The smaller ratio lets the frame fit both ways and keeps one pitch for both axes; the space
    // left over stays background, split evenly by the centring below.
    const double pitch =
        std::min(area.width() / tvk::FrameColumns, area.height() / tvk::DisplayRows);
    if (pitch <= 0) return;
    const QRectF board(area.center().x() - pitch * tvk::FrameColumns / 2,
                       area.center().y() - pitch * tvk::DisplayRows / 2, pitch * tvk::FrameColumns,
                       pitch * tvk::DisplayRows);
    PaintLights(painter, board, frame, pitch);
}

bool SaveBoardPicture(const QString& path, const tvk::DisplayFrame& frame, int pixelsPerLight) {
    return SaveWallPicture(path, std::span(&frame, 1), 1, pixelsPerLight);
}

bool SaveWallPicture(const QString& path, std::span<const tvk::DisplayFrame> frames, int columns,
                     int pixelsPerLight) {
    // Fewer than one column would break the division and the remainder below.
    if (frames.empty() || columns < 1) return false;
    // Rounds up, so 5 frames in 2 columns take 3 rows, and the unused last place stays background.
    const int rows = static_cast<int>((frames.size() + columns - 1) / columns);
    const int boardWidth = tvk::FrameColumns * pixelsPerLight;
    const int boardHeight = tvk::DisplayRows * pixelsPerLight;
    const int gap = pixelsPerLight;
    QImage picture(columns * boardWidth + (columns - 1) * gap,
                   rows * boardHeight + (rows - 1) * gap, QImage::Format_RGB32);
    picture.fill(Background);
    {
        // The inner block ends the painter before the picture is saved.
        QPainter painter(&picture);
        for (std::size_t place = 0; place < frames.size(); ++place) {
            // Places fill row by row: with 2 columns, frame 4 lands in column 0 of row 2.
            const int column = static_cast<int>(place) % columns;
            const int row = static_cast<int>(place) / columns;
            PaintBoard(painter,
                       QRectF(column * (boardWidth + gap), row * (boardHeight + gap), boardWidth,
                              boardHeight),
                       frames[place]);
        }
    }
    return picture.save(path, "PNG");
}

BoardWidget::BoardWidget(int pixelsPerLight, QWidget* parent)
    : QWidget(parent), pixelsPerLight_(pixelsPerLight) {
    setObjectName(QStringLiteral("board"));
    setMinimumSize(tvk::FrameColumns * 2, tvk::DisplayRows * 2);
}

void BoardWidget::ShowFrame(const tvk::DisplayFrame& frame) {
    frame_ = frame;
    // Only schedules a repaint, so of several frames shown before it happens, just the last is
    // drawn.
    update();
}

QSize BoardWidget::sizeHint() const {
    return {tvk::FrameColumns * pixelsPerLight_, tvk::DisplayRows * pixelsPerLight_};
}

void BoardWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintBoard(painter, rect(), frame_);
}

}  // namespace tvkgui
