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
// the text: TextInput reads and decodes the text piece by piece, PictureWriter sets each piece
// and hands the picture on in pieces. The window converts its whole memo the same way.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "tvk/display.h"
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

// Sets text, given in pieces, as picture columns, and hands them on in pieces.
//
// Every line becomes the columns of its characters and then a line feed: with the glyph table
// the glyph of code 10, with a proportional font a dark gap as wide as the font's space.
class PictureWriter {
  public:
    // Takes the next piece of the picture; false stops the writing.
    using Sink = std::function<bool(std::span<const tvk::ColumnByte>)>;

    PictureWriter(const tvk::Typeface& face, Sink sink);

    // Sets the next piece of the text. A CR LF or a surrogate pair split between two pieces
    // counts as one. False once the sink has refused a piece.
    bool Put(QStringView text);
    // Ends the last line and hands on what is left. False when the sink refused a piece.
    bool Finish();

    // Characters the typeface lacks, drawn as its "?".
    qint64 Replaced() const { return replaced_; }

  private:
    // Characters below this are looked up in a table made once.
    static constexpr char32_t CachedCharacters = 0x2200;
    // Columns copied beyond a narrow glyph, to copy it as one word.
    static constexpr std::size_t SpareColumns = 8;

    struct CachedGlyph {
        std::uint32_t offset = 0;  // into cachedColumns_
        std::uint32_t width = 0;
        bool replaced = false;
        bool lineBreak = false;
    };

    void PutCharacter(char32_t character);
    void PutCachedColumns(const CachedGlyph& glyph);
    void PutColumns(const tvk::ColumnByte* columns, std::size_t width);
    bool Flush();

    const tvk::Typeface& face_;
    Sink sink_;
    tvk::ColumnImage lineFeed_;
    std::vector<CachedGlyph> cache_;
    tvk::ColumnImage cachedColumns_;
    tvk::ColumnImage buffer_;  // PieceColumns and SpareColumns
    std::size_t used_ = 0;
    char16_t highSurrogate_ = 0;  // the first half of a pair the last piece ended in
    bool afterCarriageReturn_ = false;
    bool lineOpen_ = false;  // characters were set since the last line break
    bool failed_ = false;
    qint64 replaced_ = 0;
};

enum class TextEncoding { Utf8, Windows1251 };

// Decodes a text given in pieces of any size. A UTF-8 sequence split between pieces is decoded
// whole, and one byte-order mark at the very start of the text is dropped, so the pieces give
// the same text as the whole would.
class TextDecoder {
  public:
    explicit TextDecoder(TextEncoding encoding) : encoding_(encoding) {}

    QString Decode(QByteArrayView piece);

  private:
    TextEncoding encoding_;
    QByteArray carried_;  // the start of a sequence the last piece ended in
    bool atStart_ = true;
};

// Whether a text given in pieces is UTF-8 throughout, as QByteArray::isValidUtf8 says of the
// whole text.
class Utf8Check {
  public:
    void Add(QByteArrayView piece);
    bool Valid() const { return valid_ && carried_.isEmpty(); }

  private:
    QByteArray carried_;
    bool valid_ = true;
};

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
    TextEncoding Encoding() const { return encoding_; }
    // Hands the decoded text to `put` piece by piece, until `put` returns false. CannotRead when
    // a read fails.
    TextReadError Read(const std::function<bool(QStringView)>& put);

  private:
    qint64 pieceBytes_;
    QIODevice* source_ = nullptr;  // what the second reading reads
    std::unique_ptr<QTemporaryFile> spool_;
    qint64 start_ = 0;
    qint64 length_ = 0;
    TextEncoding encoding_ = TextEncoding::Utf8;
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
