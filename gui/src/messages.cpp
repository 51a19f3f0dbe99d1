#include "tvkgui/messages.h"

#include <QApplication>
#include <QMessageBox>

namespace tvkgui {

void ShowError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, ErrorCaption, text);
}

void ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QApplication::applicationName(), text);
}

}  // namespace tvkgui
