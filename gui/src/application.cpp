#include "tvkgui/application.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tvkgui {

namespace {

// Marks the translators InstallTranslations put in, so that a later call takes them out.
const char* const OwnTranslator = "tvkgui translator";

bool Install(QCoreApplication& app, const QLocale& locale, const QString& name,
             const QString& folder) {
    auto* translator = new QTranslator(&app);
    translator->setObjectName(QString::fromLatin1(OwnTranslator));
    if (translator->load(locale, name, QStringLiteral("_"), folder) &&
        QCoreApplication::installTranslator(translator)) {
        return true;
    }
    delete translator;
    return false;
}

}  // namespace

bool InstallTranslations(QCoreApplication& app, const QLocale& locale) {
    for (QTranslator* old : app.findChildren<QTranslator*>(QString::fromLatin1(OwnTranslator),
                                                           Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(old);
        delete old;
    }
    // Russian is the language the texts are written in; the "C" locale (no LANG) has none.
    const bool untranslated =
        locale.language() == QLocale::Russian || locale.language() == QLocale::C;
    if (!untranslated &&
        Install(app, locale, QStringLiteral("tarvik"), QStringLiteral(":/translations"))) {
        return true;
    }
    Install(app, QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    return false;
}

void SetUpWindowProgram(QApplication& app, const QString& program) {
    // The window class on X11 is the program's file name, as the entry's StartupWMClass says;
    // on Wayland this name is the window's application id.
    QGuiApplication::setDesktopFileName(program);
#ifdef Q_OS_WIN
    // Drawn from the SVG at build time (see gui/CMakeLists.txt).
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(program)));
#else
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(program)));
#endif
    InstallTranslations(app, QLocale::system());
}

}  // namespace tvkgui
