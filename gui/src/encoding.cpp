#include "tvkgui/encoding.h"

#include <cstdint>
#include <vector>

#include <QStringDecoder>

namespace tvkgui {

namespace {

const char* const DisplayEncoding = "windows-1251";

constexpr std::int16_t NoByte = -1;

// For every UTF-16 unit, the Windows-1251 byte that stands for it, or NoByte.
//
// The table is the inverse of Qt's windows-1251 decoder, so a character gets a byte exactly
// when that byte decodes back to it. Qt's encoder itself is not used: for a character it lacks
// it writes 0x1A and sets an error flag that resetState() does not clear, a surrogate pair
// gives one byte and a lone surrogate none, so its output cannot be matched up with the text
// without encoding one character at a time, which is slow on long texts.
std::vector<std::int16_t> ByteForEachUnit() {
    std::vector<std::int16_t> byteFor(0x10000, NoByte);
    // ASCII is the same in Windows-1251, which keeps plain text working even on a Qt built
    // without the codec.
    for (std::int16_t byte = 0; byte < 0x80; ++byte) byteFor[static_cast<std::size_t>(byte)] = byte;

    QByteArray upperHalf(0x80, '\0');
    for (int i = 0; i < 0x80; ++i) upperHalf[i] = static_cast<char>(0x80 + i);
    const QString characters = QStringDecoder(DisplayEncoding).decode(upperHalf);
    if (characters.size() != upperHalf.size()) return byteFor;
    for (int i = 0; i < 0x80; ++i) {
        const char16_t unit = characters[i].unicode();
        if (unit != QChar::ReplacementCharacter)
            byteFor[unit] = static_cast<std::int16_t>(0x80 + i);
    }
    return byteFor;
}

}  // namespace

DisplayText ToDisplayBytes(const QString& text) {
    DisplayText result;
    if (text.isEmpty()) return result;
    static const std::vector<std::int16_t> byteFor = ByteForEachUnit();
    result.bytes.resize(text.size());
    char* out = result.bytes.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::int16_t byte = byteFor[text[i].unicode()];
        if (byte != NoByte) {
            *out++ = static_cast<char>(byte);
            continue;
        }
        // A surrogate pair is one character, and one '?'; a lone surrogate is a character too.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        *out++ = '?';
        ++result.replaced;
    }
    result.bytes.truncate(out - result.bytes.constData());
    return result;
}

QString DecodeTextFile(const QByteArray& bytes) {
    if (bytes.isValidUtf8()) {
        // Without the ConvertInitialBom flag the decoder drops one leading byte-order mark
        // itself; a second one would be text.
        return QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless)
            .decode(bytes);
    }
    return QStringDecoder(DisplayEncoding).decode(bytes);
}

}  // namespace tvkgui
