#pragma once

// The message boxes every window uses, and the sentences all windows share: about the port and
// where frames go. Each program's own sentences live in that program.

#include <QString>
#include <string>

#include "tvk/port.h"

class QWidget;

namespace tvkgui {

// The caption of every error box, "Ошибка" in Russian.
QString ErrorCaption();

// A modal error box: caption "Ошибка", the error icon, one OK button.
void ShowError(QWidget* parent, const QString& text);

// A plain modal message with the application's title as its caption and one OK button.
void ShowMessage(QWidget* parent, const QString& text);

// A modal question with the application's title as its caption, answered Yes (true) or No.
bool Confirm(QWidget* parent, const QString& question);

// Why a port could not be opened, as one sentence for the user.
QString PortErrorText(tvk::PortError error, const std::string& systemText);

// "Невозможно открыть <port as typed>", and on a second line why, when that is known.
QString CannotOpenPortMessage(const QString& portName, const QString& reason);

// "Порт:", the label before a window's port box.
QString PortLabelText();

// The status line under a window's board strip: where frames go.
QString PortOpenStatus(const QString& portName);
QString PortFailedStatus(const QString& portName, const QString& reason);
QString PortClosedStatus();
}  // namespace tvkgui
