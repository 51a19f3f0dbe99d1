// tvkeditor: draws pictures for the Tarvik display pixel by pixel.
//
//   tvkeditor [FILE]     opens FILE at start

#include <QApplication>

#include "editor_window.h"
#include "tvkgui/application.h"
#include "tvkgui/command_line.h"

int main(int argc, char* argv[]) {
    tvkgui::ProgramCommandLine commandLine(
        QStringLiteral("tvkeditor"),
        QStringLiteral("Draws pictures for the Tarvik display pixel by pixel."));
    commandLine.parser.addPositionalArgument(QStringLiteral("FILE"),
                                             QStringLiteral("A picture file to open at start."),
                                             QStringLiteral("[FILE]"));
    if (const auto ended = commandLine.Read(tvkgui::ArgumentList(argc, argv))) return *ended;
    const QStringList files = commandLine.parser.positionalArguments();
    if (files.size() > 1) return commandLine.Refuse(QStringLiteral("only one FILE can be opened"));

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TVK Editor"));
    tvkgui::SetUpWindowProgram(app, QStringLiteral("tvkeditor"));
    tvkeditor::TForm1 form;
    form.show();
    if (!files.isEmpty()) form.OpenPicture(files.first());
    return app.exec();
}
