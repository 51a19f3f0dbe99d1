#pragma once

// The small dialogs of the editor's commands, and the requests through which the window asks
// them: the tests put their own answers there.

#include <QImage>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace tvkeditor {

struct PngLook {
    bool board = false;      // otherwise one pixel per light, lit white on black
    int pixelsPerLight = 8;  // for the board's look
};

struct TextStamp {
    QString text;
    QString font;  // a glyph table (.tvk) or a BDF font (.bdf)
};

struct EditorRequests {
    std::function<QString()> imageFileName;  // empty when the user cancels
    // The brightness from which a pixel of `image` is lit; none when the user cancels.
    std::function<std::optional<int>(const QImage& image)> imageThreshold;
    std::function<QString()> pngFileName;
    std::function<std::optional<PngLook>()> pngLook;
    std::function<std::optional<TextStamp>()> textStamp;
};

// Shows the picture `image` makes at the threshold the slider sets.
std::optional<int> AskThreshold(QWidget* parent, const QImage& image);
std::optional<PngLook> AskPngLook(QWidget* parent);
std::optional<TextStamp> AskTextStamp(QWidget* parent);

}  // namespace tvkeditor
