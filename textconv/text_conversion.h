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
//
// The command line converts in pieces, so that its memory stays the same whatever the size of
// the text: TextInput reads the text piece by piece, and the core's tvk::TextSetter decodes and
// sets each piece and hands the picture on in pieces. The window sets its whole memo with the
// same setter.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "tvk/display.h"
#include "tvk/encoding.h"
#include "tvk/typeset.h"
#include "tvkgui/save_file.h"

class QTemporaryFile;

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

// How many bytes of a text are read or written at a time.
inline constexpr qint64 TextPieceBytes = 64 * 1024;

// The longest text the window takes, in bytes. Its picture is up to six times as many columns.
inline constexpr qint64 MaxTextBytes = 16 * 1024 * 1024;

// The longest text the command line takes from a pipe, a FIFO or a device, in bytes; a regular
// file may be any size.
inline constexpr qint64 MaxPipedTextBytes = 256 * 1024 * 1024;

enum class TextReadError {
    None,
    CannotRead,   // the file cannot be opened or read
    TooLarge,     // longer than the limit
    CannotSpool,  // a piped text could not be kept in a temporary file
};

// A text to convert in pieces, read twice: once to choose between UTF-8 and Windows-1251, as
// for the whole text, and once to decode it. A regular file is read twice where it is; a pipe,
// FIFO or device is copied to an unnamed temporary file as it is read the first time, up to
// MaxPipedTextBytes.
class TextInput {
  public:
    explicit TextInput(qint64 pieceBytes = TextPieceBytes);
    ~TextInput();
    TextInput(const TextInput&) = delete;
    TextInput& operator=(const TextInput&) = delete;

    // Reads `file` through once. `file` is opened for reading unless it is open already, and
    // must outlive the TextInput.
    TextReadError Open(QFile& file);
    tvk::TextEncoding Encoding() const { return encoding_; }
    // Hands the text's bytes to `put` piece by piece, until `put` returns false. CannotRead when
    // a read fails.
    TextReadError Read(const std::function<bool(std::string_view)>& put);

  private:
    qint64 pieceBytes_;
    QIODevice* source_ = nullptr;  // what the second reading reads
    std::unique_ptr<QTemporaryFile> spool_;
    qint64 start_ = 0;
    qint64 length_ = 0;
    tvk::TextEncoding encoding_ = tvk::TextEncoding::Utf8;
};

struct TextRead {
    QString text;
    TextReadError error = TextReadError::None;
};

// Reads a whole text file, UTF-8 or Windows-1251, from a pipe too. `file` is opened for reading
// unless it is open already. Reading stops once the text is known to be too large.
TextRead ReadText(QFile& file);

// The messages the window shows and the command line prints.
QString CannotOpenMessage(const QString& path,
                          tvkgui::Language language = tvkgui::Language::Window);
QString TooLargeMessage(const QString& path, qint64 limit = MaxTextBytes,
                        tvkgui::Language language = tvkgui::Language::Window);
QString CannotSpoolMessage(const QString& path,
                           tvkgui::Language language = tvkgui::Language::Window);
QString BadFontMessage(const QString& path, const std::string& reason,
                       tvkgui::Language language = tvkgui::Language::Window);
QString CannotWriteMessage(const QString& path, const tvkgui::SaveResult& result,
                           tvkgui::Language language = tvkgui::Language::Window);
QString OutOfMemoryMessage(tvkgui::Language language = tvkgui::Language::Window);
QString ReplacedMessage(qint64 replaced, tvkgui::Language language = tvkgui::Language::Window);
QString MissingInFontMessage(qint64 replaced, tvkgui::Language language = tvkgui::Language::Window);

}  // namespace tvktext
