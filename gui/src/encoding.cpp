#include "tvkgui/encoding.h"

#include <QHash>
#include <QStringDecoder>

namespace tvkgui {

namespace {

// Unicode code point -> Windows-1251 byte, built once by decoding all 256 bytes with Qt's codec.
// A lookup, rather than a QStringEncoder fed one character at a time, because the ICU encoder
// keeps its error mark once it has met a character it lacks (resetState does not clear it), so
// every later character would look missing too.
const QHash<char32_t, char>& Cp1251Bytes() {
    static const QHash<char32_t, char> bytes = [] {
        QHash<char32_t, char> table;
        QStringDecoder decoder("windows-1251", QStringConverter::Flag::Stateless);
        for (int code = 0; code < 256; ++code) {
            const char byte = static_cast<char>(code);
            const QString decoded = decoder.decode(QByteArrayView(&byte, 1));
            if (decoded.size() == 1 && decoded[0] != QChar::ReplacementCharacter) {
                table.insert(decoded[0].unicode(), byte);  // the first byte wins a tie
            }
        }
        return table;
    }();
    return bytes;
}

}  // namespace

DisplayText ToDisplayBytes(const QString& text) {
    const auto& cp1251 = Cp1251Bytes();
    DisplayText result;
    result.bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t codePoint = text[i].unicode();
        // A surrogate pair is one character (and never in Windows-1251); a lone surrogate is one
        // missing character.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            codePoint = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const auto found = cp1251.constFind(codePoint);
        if (found == cp1251.constEnd()) {
            ++result.replaced;
            result.bytes.append('?');
        } else {
            result.bytes.append(*found);
        }
    }
    return result;
}

QString DecodeTextFile(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        return text;
    }
    QStringDecoder cp1251("windows-1251");
    return cp1251.decode(bytes);
}

}  // namespace tvkgui
