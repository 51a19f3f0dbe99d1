// tvklive [--port NAME]: what is typed goes to the Tarvik display at once.

#include <QApplication>

#include "live_command_line.h"
#include "live_window.h"
#include "tvkgui/application.h"
#include "tvkgui/command_line.h"

int main(int argc, char* argv[]) {
    tvkgui::Remembered given;
    // Read before QApplication is created, so help, version or a mistake ends the program without
    // starting the window system.
    if (const auto ended = tvklive::ReadLiveArguments(tvkgui::ArgumentList(argc, argv), given))
        return *ended;

    QApplication app(argc, argv);
    // The message boxes that are not errors use this name as their caption.
    QApplication::setApplicationName(QStringLiteral("tvklive"));
    tvkgui::SetUpWindowProgram(app, QStringLiteral("tvklive"));
    tvklive::TForm1 window(tvkgui::StartSettings<tvklive::LiveSettings>(
        tvkgui::Memory::ForProgram(QStringLiteral("tvklive")), given));
    // Runs the start-up steps before the window is shown and the event loop begins.
    window.FormCreate();
    window.show();
    return app.exec();
}
