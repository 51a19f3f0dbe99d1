/*
 * Puts columns on the clipboard as raw bytes, one a column, and as text when there are few enough,
 * and reads either back. Reading takes the bytes when they are there and parses the text only
 * without them; text that does not fit the form exactly gives no columns at all.
 */
#include "column_clipboard.h"

#include <QStringList>

namespace tvkeditor {

namespace {

constexpr QChar LitChar = u'#';
constexpr QChar DarkChar = u'.';

QString ColumnsText(std::span<const tvk::ColumnByte> columns) {
    QString text;
    // Each row takes a character a column and a line end: 3 columns in 8 rows make (3 + 1) * 8 =
    // 32.
    text.reserve(static_cast<qsizetype>((columns.size() + 1) * tvk::DisplayRows));
    for (int row = 0; row < tvk::DisplayRows; ++row) {
        for (const tvk::ColumnByte column : columns) {
            text += tvk::IsLit(column, row) ? LitChar : DarkChar;
        }
        text += u'\n';
    }
    return text;
}

std::optional<tvk::ColumnImage> ColumnsOfText(const QString& text) {
    // Without the trim the last line end would count as one more, empty line and the text would be
    // refused.
    const QStringList lines = text.trimmed().split(u'\n');
    if (lines.size() != tvk::DisplayRows) return std::nullopt;
    const qsizetype width = lines[0].trimmed().size();
    if (width == 0) return std::nullopt;
    tvk::ColumnImage columns(static_cast<std::size_t>(width), 0);
    for (int row = 0; row < tvk::DisplayRows; ++row) {
        // Trimming each line also takes off the carriage return of a Windows line end, which would
        // otherwise count in the width.
        const QString line = lines[row].trimmed();
        if (line.size() != width) return std::nullopt;
        for (qsizetype column = 0; column < width; ++column) {
            if (line[column] == LitChar) {
                columns[static_cast<std::size_t>(column)] |= tvk::RowBit(row);
            } else if (line[column] != DarkChar) {
                return std::nullopt;
            }
        }
    }
    return columns;
}

}  // namespace

std::unique_ptr<QMimeData> ColumnsMimeData(std::span<const tvk::ColumnByte> columns) {
    auto data = std::make_unique<QMimeData>();
    data->setData(ColumnsMimeType, QByteArray(reinterpret_cast<const char*>(columns.data()),
                                              static_cast<qsizetype>(columns.size())));
    if (columns.size() <= static_cast<std::size_t>(MaxTextColumns))
        data->setText(ColumnsText(columns));
    return data;
}

std::optional<tvk::ColumnImage> ColumnsFrom(const QMimeData* data) {
    if (!data) return std::nullopt;
    if (data->hasFormat(ColumnsMimeType)) {
        const QByteArray bytes = data->data(ColumnsMimeType);
        return tvk::ColumnImage(bytes.begin(), bytes.end());
    }
    if (data->hasText()) return ColumnsOfText(data->text());
    return std::nullopt;
}

}  // namespace tvkeditor
