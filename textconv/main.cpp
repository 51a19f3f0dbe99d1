// tvktext: with arguments a command-line converter, without them the converter's window.

#include <QApplication>
#include <QCoreApplication>

#include "command_line.h"
#include "converter_window.h"
#include "tvkgui/application.h"

int main(int argc, char* argv[]) {
    if (argc > 1) {
        // No window system is touched, so the conversion also runs where there is no display.
        QCoreApplication app(argc, argv);
        return tvktext::RunCommandLine(QCoreApplication::arguments());
    }
    QApplication app(argc, argv);
    tvkgui::SetUpWindowProgram(app, QStringLiteral("tvktext"));
    tvktext::TForm1 form({}, tvkgui::Memory::ForProgram(QStringLiteral("tvktext")));
    form.show();
    return app.exec();
}
