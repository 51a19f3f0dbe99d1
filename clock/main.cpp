// tvkclock [--port NAME] [--send | --no-send] [--position N]: the time on the Tarvik display.

#include <QApplication>

#include "clock_command_line.h"
#include "clock_icon.h"
#include "clock_window.h"
#include "tvkgui/application.h"
#include "tvkgui/command_line.h"

int main(int argc, char* argv[]) {
    tvkgui::Remembered given;
    if (const auto ended = tvkclock::ReadClockArguments(tvkgui::ArgumentList(argc, argv), given))
        return *ended;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tvkclock"));
    tvkgui::SetUpWindowProgram(app, QStringLiteral("tvkclock"));
    QApplication::setWindowIcon(tvkclock::ClockIcon());  // the time drawn, as in the tray
    tvkclock::TForm1 window(tvkgui::StartSettings<tvkclock::ClockSettings>(
        tvkgui::Memory::ForProgram(QStringLiteral("tvkclock")), given));
    window.FormCreate();
    window.show();
    return app.exec();
}
