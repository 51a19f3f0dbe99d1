#pragma once

// tvkticker [--port NAME] [--speed N] [--start] [FILE]
//
// For kiosks and scripts: FILE is loaded as "Загрузить данные" loads a chosen file, --port fills
// the port box, --speed sets the speed bar (0 to 10), and --start presses "Старт/Пауза" once the
// window is up. Without arguments the window starts stopped, with port "COM1" and speed 1.

#include <QString>
#include <QStringList>

#include "tvkticker/ticker_window.h"

namespace tvkticker {

struct TickerCommandLine {
    TickerSettings settings;  // the defaults where an option is not given
    QString problem;          // what is wrong with the arguments; empty when they are fine
    bool helpAsked = false;
    QString version;  // what --version prints; empty unless it was asked for
    QString usage;
};

// Reads the program's arguments; arguments[0] is the program's name.
TickerCommandLine ParseTickerArguments(const QStringList& arguments);

}  // namespace tvkticker
