#pragma once

// What every window program sets up once its application object exists: the icon its windows
// carry, the name that ties its windows to its desktop entry, and Qt's own Russian texts.

#include <QString>

class QApplication;

namespace tvkgui {

// `program` is the program's file name (tvkclock, ...): its desktop entry is `program`.desktop
// and its icon `program`.svg. Dialog buttons and file dialogs speak Russian when Qt's Russian
// translation (qtbase_ru.qm) is installed.
void SetUpWindowProgram(QApplication& app, const QString& program);

}  // namespace tvkgui
