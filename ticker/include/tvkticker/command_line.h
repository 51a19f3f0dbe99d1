#pragma once

// tvkticker [--port NAME] [--speed N] [--start] [FILE]
//
// For kiosks and scripts: FILE is loaded as "Загрузить данные" loads a chosen file, --port fills
// the port box, --speed sets the speed bar (0 to 10), and --start presses "Старт/Пауза" once the
// window is up. Without arguments the window starts stopped, with the port and the speed of the
// last run, or port "COM1" and speed 1.

#include <QString>
#include <QStringList>

#include "tvkgui/remembered.h"
#include "tvkticker/ticker_window.h"

namespace tvkticker {

struct TickerCommandLine {
    tvkgui::Remembered given;  // the port and the speed, where given
    bool start = false;
    QString file;     // empty when not given
    QString problem;  // what is wrong with the arguments; empty when they are fine
    bool helpAsked = false;
    QString version;  // what --version prints; empty unless it was asked for
    QString usage;
};

// Reads the program's arguments; arguments[0] is the program's name.
TickerCommandLine ParseTickerArguments(const QStringList& arguments);

// What the window starts with: what `memory` holds with the options given in its place, and the
// defaults where neither says anything. The settings keep `memory`, for the window to save to.
TickerSettings StartSettings(const tvkgui::Memory& memory, const TickerCommandLine& commandLine);

}  // namespace tvkticker
