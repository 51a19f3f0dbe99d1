#include "text_conversion.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include <QDir>
#include <QStringDecoder>
#include <QTemporaryFile>

#include "tvk/encoding.h"
#include "tvkgui/catalogue.h"
#include "tvkgui/encoding.h"

namespace tvktext {

namespace {

bool IsLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool IsLineBreak(char32_t c) {
    return c == U'\n' || c == U'\r' || c == U'\u2028' || c == U'\u2029';
}

// Columns are handed on once there are this many.
constexpr std::size_t PieceColumns = 256 * 1024;

// The length of the sequence a byte of this form starts, lead bytes no code point uses included.
int Utf8SequenceLength(unsigned char lead) {
    if (lead < 0xC0) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return lead < 0xF8 ? 4 : 1;
}

// How much of `bytes` comes before a UTF-8 sequence it ends in the middle of.
qsizetype CompleteUtf8Length(QByteArrayView bytes) {
    const qsizetype earliest = std::max<qsizetype>(0, bytes.size() - 3);
    for (qsizetype at = bytes.size() - 1; at >= earliest; --at) {
        const auto byte = static_cast<unsigned char>(bytes[at]);
        if ((byte & 0xC0) == 0x80) continue;
        return at + Utf8SequenceLength(byte) > bytes.size() ? at : bytes.size();
    }
    return bytes.size();
}

// `carried` followed by `piece`, split where the last whole UTF-8 sequence ends: the whole
// part is returned (it lives in `buffer` or `piece`), the rest is kept in `carried`.
QByteArrayView TakeWholeSequences(QByteArray& carried, QByteArrayView piece, QByteArray& buffer) {
    QByteArrayView bytes = piece;
    if (!carried.isEmpty()) {
        buffer = carried;
        buffer.append(piece);
        bytes = buffer;
    }
    const qsizetype whole = CompleteUtf8Length(bytes);
    carried = bytes.sliced(whole).toByteArray();
    return bytes.first(whole);
}

}  // namespace

QString TerminatedLines(QStringView text) {
    QString lines(text.size() + 1, Qt::Uninitialized);
    QChar* out = lines.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsLineBreak(text[i])) {
            *out++ = text[i];
            continue;
        }
        *out++ = u'\n';
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    }
    if (out != lines.constData() && out[-1] != u'\n') *out++ = u'\n';
    lines.truncate(out - lines.constData());
    return lines;
}

TextPicture ConvertText(QStringView text, const tvk::GlyphTable& table) {
    const tvk::Typeface face = tvk::Typeface::FromGlyphTable(table);
    TextPicture result;
    PictureWriter writer(face, [&](std::span<const tvk::ColumnByte> columns) {
        result.picture.insert(result.picture.end(), columns.begin(), columns.end());
        return true;
    });
    writer.Put(text);
    writer.Finish();
    result.replaced = static_cast<int>(writer.Replaced());
    return result;
}

PictureWriter::PictureWriter(const tvk::Typeface& face, Sink sink)
    : face_(face), sink_(std::move(sink)) {
    if (face.IsProportional()) {
        lineFeed_.assign(static_cast<std::size_t>(face.SpaceWidth()), 0);
    } else {
        const auto glyph = face.GlyphFor(U'\n').columns;
        lineFeed_.assign(glyph.begin(), glyph.end());
    }
    cache_.resize(CachedCharacters);
    for (char32_t character = 0; character < CachedCharacters; ++character) {
        CachedGlyph& cached = cache_[character];
        if (IsLineBreak(character)) {
            cached.lineBreak = true;
            continue;
        }
        const tvk::Typeface::Glyph glyph = face.GlyphFor(character);
        cached.offset = static_cast<std::uint32_t>(cachedColumns_.size());
        cached.width = static_cast<std::uint32_t>(glyph.columns.size());
        cached.replaced = glyph.replaced;
        cachedColumns_.insert(cachedColumns_.end(), glyph.columns.begin(), glyph.columns.end());
    }
    cachedColumns_.resize(cachedColumns_.size() + SpareColumns);
    buffer_.resize(PieceColumns + SpareColumns);
}

bool PictureWriter::Put(QStringView text) {
    for (const QChar unit : text) {
        const char16_t code = unit.unicode();
        // Most characters: one look-up and one copy.
        if (code < CachedCharacters && highSurrogate_ == 0 && !cache_[code].lineBreak) {
            const CachedGlyph& glyph = cache_[code];
            afterCarriageReturn_ = false;
            lineOpen_ = true;
            replaced_ += glyph.replaced ? 1 : 0;
            PutCachedColumns(glyph);
            if (failed_) return false;
            continue;
        }
        if (highSurrogate_ != 0) {
            const char16_t high = std::exchange(highSurrogate_, 0);
            if (QChar::isLowSurrogate(code)) {
                PutCharacter(QChar::surrogateToUcs4(high, code));
                continue;
            }
            PutCharacter(high);  // a lone surrogate is a character the typeface lacks
        }
        if (QChar::isHighSurrogate(code)) {
            highSurrogate_ = code;
            continue;
        }
        PutCharacter(code);
        if (failed_) return false;
    }
    return !failed_;
}

bool PictureWriter::Finish() {
    if (highSurrogate_ != 0) PutCharacter(std::exchange(highSurrogate_, 0));
    if (lineOpen_) PutCharacter(U'\n');
    return Flush();
}

void PictureWriter::PutCharacter(char32_t character) {
    if (IsLineBreak(character)) {
        const bool secondHalfOfCrLf = afterCarriageReturn_ && character == U'\n';
        afterCarriageReturn_ = character == U'\r';
        if (secondHalfOfCrLf) return;
        lineOpen_ = false;
        PutColumns(lineFeed_.data(), lineFeed_.size());
        return;
    }
    afterCarriageReturn_ = false;
    lineOpen_ = true;
    const tvk::Typeface::Glyph glyph = face_.GlyphFor(character);
    if (glyph.replaced) ++replaced_;
    PutColumns(glyph.columns.data(), glyph.columns.size());
}

void PictureWriter::PutCachedColumns(const CachedGlyph& glyph) {
    if (glyph.width > SpareColumns) {
        PutColumns(cachedColumns_.data() + glyph.offset, glyph.width);
        return;
    }
    // A whole word at once: the cached columns have SpareColumns to spare after the last glyph,
    // the buffer after PieceColumns, and what is copied past `width` is overwritten next.
    std::memcpy(buffer_.data() + used_, cachedColumns_.data() + glyph.offset, SpareColumns);
    used_ += glyph.width;
    if (used_ >= PieceColumns) Flush();
}

void PictureWriter::PutColumns(const tvk::ColumnByte* columns, std::size_t width) {
    while (width > 0) {
        const std::size_t room = std::min(width, PieceColumns - std::min(used_, PieceColumns));
        std::memcpy(buffer_.data() + used_, columns, room);
        used_ += room;
        columns += room;
        width -= room;
        if (used_ >= PieceColumns && !Flush()) return;
    }
}

bool PictureWriter::Flush() {
    if (!failed_ && used_ > 0) failed_ = !sink_(std::span(buffer_.data(), used_));
    used_ = 0;
    return !failed_;
}

QString TextDecoder::Decode(QByteArrayView piece) {
    if (encoding_ == TextEncoding::Windows1251) {
        QString text(piece.size(), Qt::Uninitialized);
        QChar* out = text.data();
        for (const char byte : piece) {
            *out++ = QChar(
                static_cast<char16_t>(tvk::Cp1251ToUnicode(static_cast<unsigned char>(byte))));
        }
        return text;
    }
    QByteArray joined;
    const QByteArrayView whole = TakeWholeSequences(carried_, piece, joined);
    // Decoded piece by piece, a byte-order mark is kept wherever it stands and dropped here
    // only at the very start.
    QString text =
        QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                 QStringConverter::Flag::ConvertInitialBom)
            .decode(whole);
    if (atStart_ && !text.isEmpty()) {
        atStart_ = false;
        if (text.front() == QChar::ByteOrderMark) text.remove(0, 1);
    }
    return text;
}

void Utf8Check::Add(QByteArrayView piece) {
    if (!valid_) return;
    QByteArray joined;
    valid_ = TakeWholeSequences(carried_, piece, joined).isValidUtf8();
}

TextInput::TextInput(qint64 pieceBytes) : pieceBytes_(pieceBytes) {}

TextInput::~TextInput() = default;

TextReadError TextInput::Open(QFile& file) {
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        return TextReadError::CannotRead;
    }
    const bool piped = file.isSequential();
    if (piped) {
        spool_ = std::make_unique<QTemporaryFile>();
        if (!spool_->open()) return TextReadError::CannotSpool;
    }
    source_ = piped ? static_cast<QIODevice*>(spool_.get()) : &file;
    start_ = piped ? 0 : file.pos();
    const qint64 limit = piped ? MaxPipedTextBytes : std::numeric_limits<qint64>::max();

    Utf8Check check;
    QByteArray piece(pieceBytes_, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(piece.data(), pieceBytes_);
        if (got < 0) return TextReadError::CannotRead;
        if (got == 0) break;
        length_ += got;
        if (length_ > limit) return TextReadError::TooLarge;
        const QByteArrayView bytes(piece.constData(), got);
        check.Add(bytes);
        if (piped && spool_->write(bytes.data(), got) != got) return TextReadError::CannotSpool;
    }
    if (file.error() != QFileDevice::NoError) return TextReadError::CannotRead;
    encoding_ = check.Valid() ? TextEncoding::Utf8 : TextEncoding::Windows1251;
    return TextReadError::None;
}

TextReadError TextInput::Read(const std::function<bool(QStringView)>& put) {
    if (source_ == nullptr || !source_->seek(start_)) return TextReadError::CannotRead;
    TextDecoder decoder(encoding_);
    QByteArray piece(pieceBytes_, Qt::Uninitialized);
    // Only the bytes the encoding was chosen on, should the file have grown since.
    for (qint64 left = length_; left > 0;) {
        const qint64 got = source_->read(piece.data(), std::min(left, pieceBytes_));
        if (got <= 0) return TextReadError::CannotRead;
        left -= got;
        if (!put(decoder.Decode(QByteArrayView(piece.constData(), got)))) break;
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
        if (piece.isEmpty()) break;
        bytes += piece;
        if (bytes.size() > MaxTextBytes) return {{}, TextReadError::TooLarge};
    }
    if (file.error() != QFileDevice::NoError) return {{}, TextReadError::CannotRead};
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
