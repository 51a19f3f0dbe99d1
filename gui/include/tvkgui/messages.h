#pragma once

// The message boxes every window uses.

#include <QString>

class QWidget;

namespace tvkgui {

// The caption of every error box.
inline const QString ErrorCaption = QStringLiteral("Ошибка");

// A modal error box: caption "Ошибка", the error icon, one OK button.
void ShowError(QWidget* parent, const QString& text);

// A plain modal message with the application's title as its caption and one OK button.
void ShowMessage(QWidget* parent, const QString& text);

}  // namespace tvkgui
