#pragma once

// Saving picture files so that a failure never leaves a truncated file behind.

#include <QString>
#include <span>

#include "tvk/display.h"

namespace tvkgui {

// Writes `columns` to `path` through a temporary file beside it, which replaces the old file
// only once everything is written; a failure leaves whatever was at `path` untouched and no
// temporary file behind. On failure `reason`, when given, receives the system's explanation.
bool SavePictureFile(const QString& path, std::span<const tvk::ColumnByte> columns,
                     QString* reason = nullptr);

}  // namespace tvkgui
