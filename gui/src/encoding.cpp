/*
 * Converts text between Qt's UTF-16 strings and the UTF-32 that the tvk encoding functions work
 * on: outwards to display bytes, inwards from the bytes of a text file.
 */
#include "tvkgui/encoding.h"

#include "tvk/encoding.h"

namespace tvkgui {

std::u32string ToCharacters(QStringView text) {
    std::u32string characters;
    characters.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The bounds test comes first, so a high surrogate at the very end is not paired with a
        // unit past the text. An unpaired surrogate goes through the else branch as its own value.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            characters.push_back(QChar::surrogateToUcs4(text[i], text[i + 1]));
            ++i;
        } else {
            characters.push_back(text[i].unicode());
        }
    }
    return characters;
}

DisplayText ToDisplayBytes(const QString& text) {
    const tvk::DisplayBytes display = tvk::EncodeForDisplay(ToCharacters(text));
    return {QByteArray::fromStdString(display.bytes), display.replaced};
}

QString DecodeTextFile(const QByteArray& bytes) {
    const std::u32string characters = tvk::DecodeTextFile(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    // Not QString::fromUcs4, which would drop a second byte-order mark as the UTF-32 one.
    QString text(static_cast<qsizetype>(2 * characters.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char32_t character : characters) {
        if (QChar::requiresSurrogates(character)) {
            *out++ = QChar(QChar::highSurrogate(character));
            *out++ = QChar(QChar::lowSurrogate(character));
        } else {
            *out++ = QChar(static_cast<char16_t>(character));
        }
    }
    // Cuts off the unused tail: three characters, one of them needing surrogates, reserve 6 units
    // and fill 4.
    text.truncate(out - text.constData());
    return text;
}

}  // namespace tvkgui
