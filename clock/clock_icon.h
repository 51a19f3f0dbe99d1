#pragma once

#include <QIcon>

namespace tvkclock {

// The clock's own picture, for the window and the notification area: a dark round face with
// twelve lit green dots for the hours and lit hands at ten past ten, drawn at 16, 32 and 64
// pixels. Needs a running QGuiApplication.
QIcon ClockIcon();

}  // namespace tvkclock
