#include "tvkgui/application.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace tvkgui {

void SetUpWindowProgram(QApplication& app, const QString& program) {
    // The window class on X11 is the program's file name, as the entry's StartupWMClass says;
    // on Wayland this name is the window's application id.
    QGuiApplication::setDesktopFileName(program);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(program)));

    auto* translator = new QTranslator(&app);
    if (translator->load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    }
}

}  // namespace tvkgui
