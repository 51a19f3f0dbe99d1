#pragma once

// The small dialogs of the editor's commands, and the prompts through which the window asks
// them and the user: the tests put their own answers there.

#include <QImage>
#include <QString>
#include <functional>
#include <optional>
#include <utility>

#include "tvkgui/prompts.h"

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

// The prompts every window has, and those of the editor's menu commands. A member left empty is
// the real dialog.
struct EditorPrompts : tvkgui::Prompts {
    // Also from the common prompts alone, with the commands' own dialogs.
    EditorPrompts(tvkgui::Prompts common = {})  // NOLINT(google-explicit-constructor)
        : tvkgui::Prompts(std::move(common)) {}

    std::function<QString()> chooseImageFile;  // empty when the user cancels
    // The brightness from which a pixel of `image` is lit; none when the user cancels.
    std::function<std::optional<int>(const QImage& image)> askImageThreshold;
    std::function<QString()> choosePngFile;  // empty when the user cancels
    std::function<std::optional<PngLook>()> askPngLook;
    std::function<std::optional<TextStamp>()> askTextStamp;
};

// Shows the picture `image` makes at the threshold the slider sets.
std::optional<int> AskThreshold(QWidget* parent, const QImage& image);
std::optional<PngLook> AskPngLook(QWidget* parent);
// `folder` is where "Обзор…" starts looking for a font.
std::optional<TextStamp> AskTextStamp(QWidget* parent, const QString& folder);

}  // namespace tvkeditor
