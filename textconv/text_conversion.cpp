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

std::optional<QString> ReadText(QFile& file) {
    if (!file.isOpen() && !file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return tvkgui::DecodeTextFile(bytes);
}

QString CannotOpenMessage(const QString& path) {
    return QStringLiteral("Невозможно открыть %1").arg(QDir::toNativeSeparators(path));
}

QString CannotWriteMessage(const QString& path) {
    return QStringLiteral("Невозможно записать %1").arg(QDir::toNativeSeparators(path));
}

QString ReplacedMessage(int replaced) {
    return QStringLiteral("Символов, которых нет в кодировке Windows-1251, заменено на «?»: %1")
        .arg(replaced);
}

}  // namespace tvktext
