#pragma once

// What every window program sets up once its application object exists: the icon its windows
// carry, the name that ties its windows to its desktop entry, and the language its windows speak.

#include <QString>

class QApplication;
class QCoreApplication;
class QLocale;

namespace tvkgui {

// `program` is the program's file name (tvkclock, ...): its desktop entry is `program`.desktop
// and its icon `program`.svg. The windows speak the system locale's language (see
// InstallTranslations).
void SetUpWindowProgram(QApplication& app, const QString& program);

// Makes the windows made from now on speak `locale`'s language: the suite's own translation of
// its Russian texts where there is one (English), and otherwise Russian, with Qt's own dialog
// buttons and file dialogs in Russian too when Qt's Russian translation (qtbase_ru.qm) is
// installed. Replaces what an earlier call installed. Returns whether a translation was loaded.
bool InstallTranslations(QCoreApplication& app, const QLocale& locale);

}  // namespace tvkgui
