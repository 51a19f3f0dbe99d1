/*
 * Turns image files into column bytes and column bytes into images, with PNG encoding as a last
 * step. On the way in, an image is read, brought to the display's height, converted to 32-bit
 * pixels and cut down to one bit per light. On the way out, a null QImage stands for a picture
 * that is too large, and PngBytes turns that into an empty array.
 */
#include "picture_image.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "editor_messages.h"
#include "pixel_grid.h"
#include "tvkgui/board_view.h"
#include "tvkgui/messages.h"

namespace tvkeditor {

namespace {

// The biggest board image made, in bytes: larger ones are refused rather than tried.
constexpr qint64 MaxBoardImageBytes = 256 * 1024 * 1024;

// Alpha scales the grey value, so a fully transparent pixel counts as 0 whatever its colour. White
// at alpha 128 gives 255 * 128 / 255 = 128, which just reaches a threshold of 128.
bool Bright(QRgb pixel, int threshold) {
    return qGray(pixel) * qAlpha(pixel) / 255 >= threshold;
}

}  // namespace

ImageRead ReadImageFile(const QString& path, tvkgui::Language language) {
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        return {QImage(), ImageCannotReadMessage(QDir::toNativeSeparators(path),
                                                 reader.errorString(), language)};
    }
    return {std::move(image), QString()};
}

tvk::ColumnImage ImageColumns(const QImage& image, int threshold) {
    if (image.isNull()) return {};
    QImage rows = image;
    if (image.height() != tvk::DisplayRows) {
        // A 100 x 16 image becomes 100 * 8 / 16 = 50 columns. A 1 x 100 one rounds to 0 and is
        // raised to 1. Clamping happens while the width is still a double, so the cast to int
        // can't overflow.
        const double width = std::round(double(image.width()) * tvk::DisplayRows / image.height());
        const int columns =
            static_cast<int>(std::clamp(width, 1.0, double(tvk::PixelGrid::MaxColumns)));
        rows = image.scaled(columns, tvk::DisplayRows, Qt::IgnoreAspectRatio,
                            Qt::SmoothTransformation);
    }
    // The loop below reads each scan line as QRgb values, which holds only for a 32-bit format
    // like this one.
    rows = rows.convertToFormat(QImage::Format_ARGB32);
    // An image already 8 pixels high skipped the clamp above, so columns past the limit are
    // dropped here.
    const int width = std::min(rows.width(), tvk::PixelGrid::MaxColumns);
    tvk::ColumnImage columns(static_cast<std::size_t>(width), 0);
    for (int row = 0; row < tvk::DisplayRows; ++row) {
        const auto* line = reinterpret_cast<const QRgb*>(rows.constScanLine(row));
        for (int column = 0; column < width; ++column) {
            if (Bright(line[column], threshold)) columns[std::size_t(column)] |= tvk::RowBit(row);
        }
    }
    return columns;
}

QImage LightsImage(std::span<const tvk::ColumnByte> columns) {
    if (columns.size() > MaxPngWidth) return QImage();
    QImage image(static_cast<int>(columns.size()), tvk::DisplayRows, QImage::Format_Mono);
    image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // A new QImage holds uninitialised pixels. Index 0 is black, so the loop only has to set the
    // lit ones.
    image.fill(0);
    for (int row = 0; row < tvk::DisplayRows; ++row) {
        for (std::size_t column = 0; column < columns.size(); ++column) {
            if (tvk::IsLit(columns[column], row)) image.setPixel(static_cast<int>(column), row, 1);
        }
    }
    return image;
}

QImage BoardImage(std::span<const tvk::ColumnByte> columns, int pixelsPerLight) {
    const qint64 width = static_cast<qint64>(columns.size()) * pixelsPerLight;
    const qint64 height = qint64{tvk::DisplayRows} * pixelsPerLight;
    // The width test comes first and keeps the byte count within 64 bits. At 10 pixels per light
    // the image is 80 high, and the memory limit then allows 83,886 columns.
    if (pixelsPerLight < 1 || width > MaxPngWidth || width * height * 4 > MaxBoardImageBytes) {
        return QImage();
    }
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_RGB32);
    QPainter painter(&image);
    tvkgui::PaintLights(painter, image.rect(), columns, pixelsPerLight);
    return image;
}

QByteArray PngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return bytes;
}

}  // namespace tvkeditor
