/*
 * Holds the wording of the windows' message boxes and port states in one place. Texts are looked
 * up at each call, so a translator installed before the call takes effect, and without one the
 * Russian source text is shown. The port functions build on each other through a reason string,
 * and an empty reason means that nothing is added.
 */
#include "tvkgui/messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>

#include "tvkgui/save_file.h"

namespace tvkgui {

QString ErrorCaption() {
    return QCoreApplication::translate("tvkgui", "Ошибка");
}

void ShowError(QWidget* parent, const QString& text) {
    QMessageBox::critical(parent, ErrorCaption(), text);
}

void ShowMessage(QWidget* parent, const QString& text) {
    QMessageBox::information(parent, QApplication::applicationName(), text);
}

bool Confirm(QWidget* parent, const QString& question) {
    // No is the default button, so pressing Enter at once declines; only Yes gives true.
    return QMessageBox::question(parent, QApplication::applicationName(), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}

// Known kinds get a fixed sentence, and None gives an empty string. Only Other leaves the switch,
// to be told in the system's own words.
QString PortErrorText(tvk::PortError error, const std::string& systemText) {
    switch (error) {
        case tvk::PortError::None:
            return QString();
        case tvk::PortError::NotFound:
            return QCoreApplication::translate("tvkgui", "Нет такого устройства.");
        case tvk::PortError::Busy:
            return QCoreApplication::translate("tvkgui", "Порт занят другой программой.");
        case tvk::PortError::NoPermission:
            // The system's details: whose the device is, its mode, and who asks.
            if (systemText.empty()) {
                return QCoreApplication::translate("tvkgui", "Нет прав доступа к порту.");
            }
            return QCoreApplication::translate("tvkgui", "Нет прав доступа к порту: %1")
                .arg(QString::fromStdString(systemText));
        case tvk::PortError::NotSerial:
            return QCoreApplication::translate("tvkgui", "Это не последовательный порт.");
        case tvk::PortError::OwnTerminal:
            return QCoreApplication::translate("tvkgui",
                                               "Это терминал самой программы, а не порт.");
        case tvk::PortError::Other:
            break;
    }
    // With no system text this is empty, which the callers that take a reason treat as having
    // none.
    return QString::fromLocal8Bit(systemText.c_str());
}

QString CannotOpenPortMessage(const QString& portName, const QString& reason) {
    QString message = CannotOpenText(portName);
    // The reason goes on a second line; without one there is no trailing line break.
    if (!reason.isEmpty()) message += QLatin1Char('\n') + reason;
    return message;
}

QString PortLabelText() {
    return QCoreApplication::translate("tvkgui", "Порт:");
}

QString PortOpenStatus(const QString& portName) {
    return QCoreApplication::translate("tvkgui", "Порт %1 открыт.").arg(portName);
}

QString PortFailedStatus(const QString& portName, const QString& reason) {
    // The name is filled in before the reason is appended, so a "%1" inside the reason stays as it
    // is.
    QString status = QCoreApplication::translate("tvkgui", "Порт %1 не открыт.").arg(portName);
    if (!reason.isEmpty()) status += QLatin1Char(' ') + reason;
    return status;
}

QString PortClosedStatus() {
    return QCoreApplication::translate("tvkgui", "Порт закрыт.");
}

}  // namespace tvkgui
