#pragma once

// Small pieces every program window is built from.

#include <QSize>
#include <QString>
#include <QWidget>
#include <Qt>

namespace tvkgui {

// A window of fixed size with the system menu, minimize and close buttons, and no maximize.
inline constexpr Qt::WindowFlags FixedFormFlags =
    Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
    Qt::WindowCloseButtonHint;

// Fixes a laid-out window at its designed client size, or larger where this desktop's fonts need
// more room, so that no control is ever cut off.
inline void FixClientSize(QWidget* window, QSize designed) {
    window->setFixedSize(designed.expandedTo(window->minimumSizeHint()));
}

// Gives `widget` its control name (its objectName) and returns it, so that a control can be
// made and named in one line.
template <typename Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

}  // namespace tvkgui
