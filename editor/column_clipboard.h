#pragma once

// Columns on the clipboard, so that they pass between editor windows: their raw bytes under the
// editor's own MIME type, and for other programs a text of 8 lines, "#" lit and "." dark, which
// is taken back too.

#include <QMimeData>
#include <QString>
#include <memory>
#include <optional>
#include <span>

#include "tvk/display.h"

namespace tvkeditor {

inline const QString ColumnsMimeType = QStringLiteral("application/x-tarvik-columns");

// Wider runs of columns go without the text, which would be 9 bytes a column.
inline constexpr int MaxTextColumns = 100'000;

std::unique_ptr<QMimeData> ColumnsMimeData(std::span<const tvk::ColumnByte> columns);

// The columns on the clipboard, or none when it holds neither form.
std::optional<tvk::ColumnImage> ColumnsFrom(const QMimeData* data);

}  // namespace tvkeditor
