#pragma once

// Text to picture: every line of a text, the last one included, becomes the glyphs of its
// characters followed by the glyph of the line feed (code 10), so that the picture reads left
// to right as one long line. The window and the command line both go through here, so they
// write the same bytes for the same text.
//
// A line ends at LF, CR LF or CR, and at the Unicode line and paragraph separators (U+2028,
// U+2029), which the memo shows as line breaks too. A break at the very end ends the last line
// and does not start an empty one, so "A\nB\n" and "A\nB" are both the lines A and B, and an
// empty text has no lines at all.

#include <QFile>
#include <QString>

#include "tvk/display.h"
#include "tvkgui/save_file.h"

namespace tvktext {

struct TextPicture {
    tvk::ColumnImage picture;  // 6 column bytes per character, line feeds included
    int replaced = 0;          // characters Windows-1251 lacks, drawn as "?"
};

// The lines of `text`, each followed by exactly one line feed: "A\r\nB" gives "A\nB\n", and an
// empty text stays empty.
QString TerminatedLines(QStringView text);

// The picture of `text`: for each line the glyphs of its characters, then the glyph of code 10.
// Character code c draws slot c - 1 of `table`, code 0 six dark columns.
TextPicture ConvertText(QStringView text, const tvk::GlyphTable& table);

// The longest text taken, in bytes. Its picture is up to six times as many columns.
inline constexpr qint64 MaxTextBytes = 16 * 1024 * 1024;

enum class TextReadError {
    None,
    CannotRead,  // the file cannot be opened or read
    TooLarge,    // longer than MaxTextBytes
};

struct TextRead {
    QString text;
    TextReadError error = TextReadError::None;
};

// Reads a whole text file, UTF-8 or Windows-1251, from a pipe too. `file` is opened for reading
// unless it is open already. Reading stops once the text is known to be too large.
TextRead ReadText(QFile& file);

// The messages the window shows and the command line prints.
QString CannotOpenMessage(const QString& path);
QString TooLargeMessage(const QString& path);
QString CannotWriteMessage(const QString& path, const tvkgui::SaveResult& result);
QString OutOfMemoryMessage();
QString ReplacedMessage(int replaced);

}  // namespace tvktext
