#include "tvkgui/catalogue.h"

#include <QCoreApplication>
#include <QTranslator>

namespace tvkgui {

namespace {

// Built from translations/tarvik_en.ts into this library (see gui/CMakeLists.txt).
const char* const EnglishTranslation = ":/translations/tarvik_en.qm";

// "Cannot open a.tvk." becomes "cannot open a.tvk"; "PNG images" keeps its capitals.
QString AsCommandLineText(QString text) {
    if (text.size() > 1 && text[0].isUpper() && text[1].isLower()) text[0] = text[0].toLower();
    if (text.endsWith(u'.')) text.chop(1);
    return text;
}

}  // namespace

Catalogue::Catalogue(Language language) {
    if (language != Language::English) return;
    english_ = std::make_unique<QTranslator>();
    // Every build holds the file; without it the texts would stay in Russian.
    const bool loaded = english_->load(QString::fromLatin1(EnglishTranslation));
    Q_ASSERT(loaded);
    Q_UNUSED(loaded);
}

Catalogue::~Catalogue() = default;

QString Catalogue::translate(const char* context, const char* source, const char* disambiguation,
                             int n) const {
    if (!english_) return QCoreApplication::translate(context, source, disambiguation, n);
    QString text = english_->translate(context, source, disambiguation, n);
    if (text.isEmpty()) text = QString::fromUtf8(source);
    if (n >= 0) text.replace(QLatin1String("%n"), QString::number(n));
    return AsCommandLineText(text);
}

QString Catalogue::translateEither(const char* context, const char* commandLine,
                                   const char* window) const {
    return translate(context, english_ ? commandLine : window);
}

}  // namespace tvkgui
