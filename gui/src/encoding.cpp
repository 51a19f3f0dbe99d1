#include "tvkgui/encoding.h"

#include <QStringDecoder>

#include "tvk/encoding.h"

namespace tvkgui {

DisplayText ToDisplayBytes(const QString& text) {
    DisplayText result;
    result.bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t character = text[i].unicode();
        // A surrogate pair is one character, and one '?'; a lone surrogate is a character too.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            character = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const std::optional<unsigned char> byte = tvk::UnicodeToCp1251(character);
        result.bytes.append(static_cast<char>(byte.value_or('?')));
        if (!byte) ++result.replaced;
    }
    return result;
}

QString DecodeTextFile(const QByteArray& bytes) {
    if (bytes.isValidUtf8()) {
        // Without the ConvertInitialBom flag the decoder drops one leading byte-order mark
        // itself; a second one would be text.
        return QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless)
            .decode(bytes);
    }
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        text[i] = QChar(
            static_cast<char16_t>(tvk::Cp1251ToUnicode(static_cast<unsigned char>(bytes[i]))));
    }
    return text;
}

}  // namespace tvkgui
