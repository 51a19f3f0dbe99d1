/*
 * Turns text into picture columns and words the messages about it. For text in memory,
 * TerminatedLines evens out the line breaks and ConvertText sets a whole string into one image.
 * For text of any size, TextInput works in two passes: Open scans the source to settle its length
 * and encoding, and Read, which must come after it, replays the same bytes in pieces to the
 * caller's function. ReadText instead loads a file of limited size whole and decodes it.
 */
#include "text_conversion.h"

#include <algorithm>
#include <limits>

#include <QDir>
#include <QTemporaryFile>

#include "tvk/encoding.h"
#include "tvkgui/catalogue.h"
#include "tvkgui/encoding.h"

namespace tvktext {

namespace {

bool IsLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

}  // namespace

QString TerminatedLines(QStringView text) {
    // Each character gives at most one character of output, and one more may be needed to end the
    // last line. "A\r\nB" has 4 characters, gets room for 5 and fills 4: "A\nB\n".
    QString lines(text.size() + 1, Qt::Uninitialized);
    QChar* out = lines.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsLineBreak(text[i])) {
            *out++ = text[i];
            continue;
        }
        *out++ = u'\n';
        // Steps over the LF of a CR LF pair, which would otherwise count as a second, empty line.
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    }
    // The first test keeps an empty text empty and guards out[-1], which needs a character before
    // it. "A\n" gets no second line feed.
    if (out != lines.constData() && out[-1] != u'\n') *out++ = u'\n';
    lines.truncate(out - lines.constData());
    return lines;
}

TextPicture ConvertText(QStringView text, const tvk::GlyphTable& table) {
    const tvk::Typeface face = tvk::Typeface::FromGlyphTable(table);
    TextPicture result;
    tvk::TextSetter setter(
        face, tvk::TextSetter::Breaks::EndLines, [&](std::span<const tvk::ColumnByte> columns) {
            // The setter may call this several times, so each run of columns is appended.
            // Returning true keeps it going, as there is no write that could fail.
            result.picture.insert(result.picture.end(), columns.begin(), columns.end());
            return true;
        });
    setter.PutCharacters(tvkgui::ToCharacters(text));
    setter.Finish();
    result.replaced = static_cast<int>(setter.Replaced());
    return result;
}

TextInput::TextInput(qint64 pieceBytes) : pieceBytes_(pieceBytes) {}

// Defined here, where QTemporaryFile is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TextInput::~TextInput() = default;

TextReadError TextInput::Open(QFile& file) {
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return TextReadError::CannotRead;
    }
    // A sequential device cannot be rewound for the second pass, so its bytes are copied to a
    // temporary file during the first.
    const bool piped = file.isSequential();
    if (piped) {
        spool_ = std::make_unique<QTemporaryFile>();
        if (!spool_->open()) return TextReadError::CannotSpool;
    }
    source_ = piped ? static_cast<QIODevice*>(spool_.get()) : &file;
    // A file that was already open may stand past its beginning; both passes then start from that
    // position.
    start_ = piped ? 0 : file.pos();
    const qint64 limit = piped ? MaxPipedTextBytes : std::numeric_limits<qint64>::max();

    tvk::Utf8Check check;
    QByteArray piece(pieceBytes_, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(piece.data(), pieceBytes_);
        if (got < 0) return TextReadError::CannotRead;
        if (got == 0) break;
        length_ += got;
        // Checked before the piece is spooled. A piped text of exactly 268435456 bytes passes, and
        // one byte more is refused.
        if (length_ > limit) return TextReadError::TooLarge;
        check.Add(std::string_view(piece.constData(), static_cast<std::size_t>(got)));
        if (piped && spool_->write(piece.constData(), got) != got) {
            return TextReadError::CannotSpool;
        }
    }
    // A read of 0 bytes ends the loop, so an error the device recorded along the way is looked for
    // before the encoding is accepted.
    if (file.error() != QFileDevice::NoError) return TextReadError::CannotRead;
    encoding_ = check.Finish();
    return TextReadError::None;
}

TextReadError TextInput::Read(const std::function<bool(std::string_view)>& put) {
    // Without an earlier Open() there is no source. Seeking back also lets Read() be called again
    // from the start.
    if (source_ == nullptr || !source_->seek(start_)) return TextReadError::CannotRead;
    QByteArray piece(pieceBytes_, Qt::Uninitialized);
    // Only the bytes the encoding was chosen on, should the file have grown since.
    for (qint64 left = length_; left > 0;) {
        // With pieces of 65536 bytes, a text of 70000 is read as 65536 and then 4464.
        const qint64 got = source_->read(piece.data(), std::min(left, pieceBytes_));
        // Ending before length_ bytes is a failure too: the file has become shorter since it was
        // scanned.
        if (got <= 0) return TextReadError::CannotRead;
        left -= got;
        // Stopping at the wish of `put` still returns None, so the caller has to keep its own
        // record of why it stopped.
        if (!put(std::string_view(piece.constData(), static_cast<std::size_t>(got)))) break;
    }
    return TextReadError::None;
}

TextRead ReadText(QFile& file) {
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly)) return {{}, TextReadError::CannotRead};
    // Read in pieces rather than all at once, so that an endless input (/dev/zero, say) stops.
    constexpr qint64 Piece = 1024 * 1024;
    QByteArray bytes;
    for (;;) {
        const QByteArray piece = file.read(Piece);
        // An empty piece means either the end or a failed read; the error check after the loop
        // tells them apart.
        if (piece.isEmpty()) break;
        bytes += piece;
        if (bytes.size() > MaxTextBytes) return {{}, TextReadError::TooLarge};
    }
    if (file.error() != QFileDevice::NoError) return {{}, TextReadError::CannotRead};
    // Decoded only when complete, so no character is split between pieces.
    return {tvkgui::DecodeTextFile(bytes), TextReadError::None};
}

QString CannotOpenMessage(const QString& path, tvkgui::Language language) {
    return tvkgui::CannotOpenText(QDir::toNativeSeparators(path), language);
}

// Where the command line's one line words a message otherwise than the window does, it has a
// text of its own.
QString TooLargeMessage(const QString& path, qint64 limit, tvkgui::Language language) {
    return tvkgui::Catalogue(language)
        .translateEither(
            "tvktext", QT_TRANSLATE_NOOP("tvktext", "текст %1 слишком велик: больше %2 байт"),
            QT_TRANSLATE_NOOP("tvktext", "Текст %1 слишком велик: в нём больше %2 байт"))
        .arg(QDir::toNativeSeparators(path))
        .arg(limit);
}

QString CannotSpoolMessage(const QString& path, tvkgui::Language language) {
    return tvkgui::Catalogue(language)
        .translateEither(
            "tvktext",
            QT_TRANSLATE_NOOP("tvktext", "текст %1 не удалось держать во временном файле"),
            QT_TRANSLATE_NOOP("tvktext", "Невозможно сохранить текст %1 во временный файл"))
        .arg(QDir::toNativeSeparators(path));
}

QString BadFontMessage(const QString& path, const std::string& reason, tvkgui::Language language) {
    // Both values go into one arg() call, so a "%2" inside the path is not taken for a place
    // marker.
    return tvkgui::Catalogue(language)
        .translate("tvktext", "Шрифт %1 не подходит: %2")
        .arg(QDir::toNativeSeparators(path), QString::fromStdString(reason));
}

QString CannotWriteMessage(const QString& path, const tvkgui::SaveResult& result,
                           tvkgui::Language language) {
    const QString name = tvkgui::FileNameText(QDir::toNativeSeparators(path), language);
    return tvkgui::Catalogue(language)
        .translate("tvktext", "Невозможно записать %1: %2")
        .arg(name, tvkgui::SaveErrorText(result, language));
}

QString OutOfMemoryMessage(tvkgui::Language language) {
    return tvkgui::Catalogue(language).translate("tvktext", "Не хватает памяти");
}

QString ReplacedMessage(qint64 replaced, tvkgui::Language language) {
    return tvkgui::Catalogue(language)
        .translateEither(
            "tvktext",
            QT_TRANSLATE_NOOP("tvktext", "символы не из Windows-1251 заменены на '?': %1"),
            QT_TRANSLATE_NOOP(
                "tvktext", "Символов, которых нет в кодировке Windows-1251, заменено на «?»: %1"))
        .arg(replaced);
}

QString MissingInFontMessage(qint64 replaced, tvkgui::Language language) {
    return tvkgui::Catalogue(language)
        .translateEither(
            "tvktext", QT_TRANSLATE_NOOP("tvktext", "символы не из шрифта заменены на '?': %1"),
            QT_TRANSLATE_NOOP("tvktext", "Символов, которых нет в шрифте, заменено на «?»: %1"))
        .arg(replaced);
}

}  // namespace tvktext
