#pragma once

// Reading and writing picture files for the editor. Every failure comes back as a message that
// names the file, ready for an error box; a failed save leaves the old file as it was.

#include <QString>
#include <optional>
#include <span>

#include "tvk/display.h"
#include "tvkgui/language.h"

namespace tvkeditor {

struct PictureRead {
    std::optional<tvk::ColumnImage> columns;  // none when the file could not be taken
    QString error;                            // why not, naming the file
};

// Reads the whole picture file at `path`. Files wider than the editor holds are refused before
// any of them is read.
PictureRead OpenPictureFile(const QString& path,
                            tvkgui::Language language = tvkgui::Language::Window);

// Writes `columns` to `path` through a temporary file beside it that replaces the old file only
// once everything is written. Returns an empty string on success, otherwise the message.
QString SavePictureFile(const QString& path, std::span<const tvk::ColumnByte> columns,
                        tvkgui::Language language = tvkgui::Language::Window);

}  // namespace tvkeditor
