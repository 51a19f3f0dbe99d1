#pragma once

// Pictures to and from ordinary images. An image becomes 8 rows high, its width scaled in
// proportion, each light lit where the pixel's brightness reaches the threshold (an image 8
// pixels high is taken pixel for pixel). A picture becomes an image of one pixel per light, lit
// white on black, or the board's look: round lights on black, `pixelsPerLight` pixels apart.
// Needs Qt Gui only, so the command line converts without a display.

#include <QImage>
#include <QString>
#include <optional>
#include <span>

#include "tvk/display.h"
#include "tvkgui/language.h"

class QPainter;
class QRect;

namespace tvkeditor {

// Half of full brightness: what the command line takes as lit.
inline constexpr int HalfBrightness = 128;

struct ImageRead {
    QImage image;   // null when it could not be read
    QString error;  // why, naming the file
};

// Reads a PNG, GIF, BMP or JPEG image.
ImageRead ReadImageFile(const QString& path, tvkgui::Language language = tvkgui::Language::Window);

// The picture of `image`, at most PixelGrid::MaxColumns wide.
tvk::ColumnImage ImageColumns(const QImage& image, int threshold);

// The widest image written as PNG: the PNG library refuses wider ones.
inline constexpr int MaxPngWidth = 1'000'000;

// Null when the picture has more than MaxPngWidth columns.
QImage LightsImage(std::span<const tvk::ColumnByte> columns);

// Null when the picture would be too large an image at that size, or wider than MaxPngWidth.
QImage BoardImage(std::span<const tvk::ColumnByte> columns, int pixelsPerLight);

// `image` as PNG file bytes; empty when it could not be made, as no PNG file is.
QByteArray PngBytes(const QImage& image);

}  // namespace tvkeditor
