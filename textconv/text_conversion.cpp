#include "text_conversion.h"

#include <algorithm>
#include <array>

#include <QDir>

#include "tvk/render.h"
#include "tvkgui/encoding.h"

namespace tvktext {

namespace {

bool IsLineBreak(QChar c) {
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

using Glyph = std::array<tvk::ColumnByte, tvk::GlyphColumns>;

// The glyph of every byte, looked up once rather than for each character of a long text.
std::array<Glyph, 256> GlyphsByCode(const tvk::GlyphTable& table) {
    std::array<Glyph, 256> glyphs{};
    for (std::size_t code = 0; code < glyphs.size(); ++code) {
        std::ranges::copy(tvk::GlyphOf(table, static_cast<unsigned char>(code)),
                          glyphs[code].begin());
    }
    return glyphs;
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
    const tvkgui::DisplayText codes = tvkgui::ToDisplayBytes(TerminatedLines(text));
    const std::array<Glyph, 256> glyphs = GlyphsByCode(table);
    TextPicture result{
        tvk::ColumnImage(static_cast<std::size_t>(codes.bytes.size()) * tvk::GlyphColumns),
        codes.replaced};
    auto out = result.picture.begin();
    for (const char code : codes.bytes) {
        out = std::ranges::copy(glyphs[static_cast<unsigned char>(code)], out).out;
    }
    return result;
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

QString CannotOpenMessage(const QString& path) {
    return QStringLiteral("Невозможно открыть %1").arg(QDir::toNativeSeparators(path));
}

QString TooLargeMessage(const QString& path) {
    return QStringLiteral("Текст %1 слишком велик: в нём больше %2 байт")
        .arg(QDir::toNativeSeparators(path))
        .arg(MaxTextBytes);
}

QString CannotWriteMessage(const QString& path, const tvkgui::SaveResult& result) {
    const QString name = path.isEmpty() ? QStringLiteral("файл") : QDir::toNativeSeparators(path);
    return QStringLiteral("Невозможно записать %1: %2").arg(name, tvkgui::SaveErrorText(result));
}

QString OutOfMemoryMessage() {
    return QStringLiteral("Не хватает памяти");
}

QString ReplacedMessage(int replaced) {
    return QStringLiteral("Символов, которых нет в кодировке Windows-1251, заменено на «?»: %1")
        .arg(replaced);
}

}  // namespace tvktext
