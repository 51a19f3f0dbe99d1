#include "clock_icon.h"

#include <QPainter>
#include <QPixmap>
#include <cmath>
#include <numbers>

namespace tvkclock {

namespace {

const QColor FaceColor(24, 24, 24);
const QColor LitColor(40, 230, 40);

// The point at `radius` from the centre of a 64 x 64 face, `hours` (0-12) round from the top.
QPointF OnFace(double hours, double radius) {
    const double angle = hours * std::numbers::pi / 6;
    return {32 + radius * std::sin(angle), 32 - radius * std::cos(angle)};
}

QPixmap DrawFace(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);  // drawn on a 64 x 64 grid at every size

    painter.setPen(Qt::NoPen);
    painter.setBrush(FaceColor);
    painter.drawEllipse(QRectF(1, 1, 62, 62));

    painter.setBrush(LitColor);
    for (int hour = 0; hour < 12; ++hour) {
        const double dot = hour % 3 == 0 ? 4.0 : 2.8;
        painter.drawEllipse(OnFace(hour, 24), dot, dot);
    }

    painter.setPen(QPen(LitColor, 5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(32, 32), OnFace(10.2, 13));  // hour hand
    painter.drawLine(QPointF(32, 32), OnFace(2, 19));     // minute hand
    return pixmap;
}

}  // namespace

QIcon ClockIcon() {
    QIcon icon;
    for (int size : {16, 32, 64}) icon.addPixmap(DrawFace(size));
    return icon;
}

}  // namespace tvkclock
