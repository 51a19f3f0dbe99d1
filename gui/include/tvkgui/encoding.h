#pragma once

// The display speaks single-byte Windows-1251; windows hold Unicode text. The encodings
// themselves are the core's (tvk/encoding.h): this only hands a window's strings to it.

#include <string>

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace tvkgui {

struct DisplayText {
    QByteArray bytes;  // one Windows-1251 byte per character of the source text
    int replaced = 0;  // characters Windows-1251 lacks, written as '?'
};

// Encodes `text` for the display. Every character becomes exactly one byte, so positions never
// shift: a character outside Windows-1251 (a surrogate pair counts as one) becomes '?'.
DisplayText ToDisplayBytes(const QString& text);

// The characters of `text`: a surrogate pair is one character, a lone surrogate a character too.
std::u32string ToCharacters(QStringView text);

// Decodes a text file's bytes: UTF-8 (with or without a byte-order mark) when they are valid
// UTF-8, otherwise Windows-1251.
QString DecodeTextFile(const QByteArray& bytes);

}  // namespace tvkgui
