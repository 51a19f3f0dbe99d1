#include "tvkgui/encoding.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace tvkgui {

DisplayText ToDisplayBytes(const QString& text) {
    DisplayText result;
    QStringEncoder encoder("windows-1251", QStringConverter::Flag::Stateless);
    result.bytes.reserve(text.size());
    // One character at a time, so that whatever the codec does with a character it lacks,
    // that character turns into exactly one '?' and its neighbours keep their places.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype width = (text[i].isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QString character = text.mid(i, width);
        i += width - 1;
        QByteArray encoded = encoder.encode(character);
        if (encoder.hasError() || encoded.size() != 1 ||
            (encoded[0] == '?' && character != QStringLiteral("?"))) {
            encoder.resetState();
            ++result.replaced;
            result.bytes.append('?');
        } else {
            result.bytes.append(encoded[0]);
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
