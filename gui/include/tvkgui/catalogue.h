#pragma once

// The texts people read are written once, in Russian, where they are said:
//
//     tvkgui::Catalogue(language).translate("tvkgui", "файл не удалось открыть")
//
// lupdate finds them there (each program's CMakeLists.txt lists its sources for it), and
// translations/tarvik_en.ts holds their English. One message is one text under one context,
// however many places show it.

#include <QString>
#include <memory>

#include "tvkgui/language.h"

class QTranslator;

namespace tvkgui {

class Catalogue {
  public:
    explicit Catalogue(Language language);
    ~Catalogue();
    Catalogue(const Catalogue&) = delete;
    Catalogue& operator=(const Catalogue&) = delete;

    // `source`, a text of `context`, with %n standing for `n`. For Language::Window it is in the
    // language the windows speak: the translation InstallTranslations put in, or the Russian as
    // written. For Language::English it is the English translation whatever the windows speak,
    // as a command line prints it after the program's name and a colon: starting in lower case,
    // with no closing full stop.
    QString translate(const char* context, const char* source, const char* disambiguation = nullptr,
                      int n = -1) const;

    // A message a command line words otherwise than a window, on its one line after the
    // program's name: `commandLine` translated for Language::English and `window` for
    // Language::Window, each marked for lupdate with QT_TRANSLATE_NOOP where it is written.
    QString translateEither(const char* context, const char* commandLine, const char* window) const;

  private:
    std::unique_ptr<QTranslator> english_;  // for Language::English only
};

}  // namespace tvkgui
