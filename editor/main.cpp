// tvkeditor: draws pictures for the Tarvik display pixel by pixel.
//
//   tvkeditor [FILE]                 opens FILE at start
//   tvkeditor --convert IN -o OUT    converts between .tvk and .png without a window

#include <QApplication>

#include "convert_command.h"
#include "editor_window.h"
#include "tvkgui/application.h"
#include "tvkgui/command_line.h"

// Reads the command line before any application object exists, because the answer decides which
// kind is built. With --convert a QCoreApplication is enough, and RunConversion's result becomes
// the exit status. Otherwise a QApplication is set up, the settings gather the file and the
// program's memory, and the form runs in the event loop until it ends. Combinations that make no
// sense are refused before either path starts.
int main(int argc, char* argv[]) {
    tvkgui::ProgramCommandLine commandLine(
        QStringLiteral("tvkeditor"),
        QStringLiteral("Draws pictures for the Tarvik display pixel by pixel, or converts a "
                       "picture file (.tvk) to a PNG image and a PNG, GIF, BMP or JPEG image to a "
                       "picture file without a window."));
    QCommandLineParser& parser = commandLine.parser;
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A picture file to open at start."),
                                 QStringLiteral("[FILE]"));
    const QCommandLineOption convert(
        QStringLiteral("convert"),
        QStringLiteral("Convert IN to OUT (.tvk or .png, by OUT's extension) without a window."),
        QStringLiteral("IN"));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("With --convert: where the result goes."),
                                    QStringLiteral("OUT"));
    parser.addOptions({convert, output});
    // A value from Read is an exit status and ends the run here. The options may be asked about
    // only once it has returned none.
    if (const auto ended = commandLine.Read(tvkgui::ArgumentList(argc, argv))) return *ended;
    const QStringList files = parser.positionalArguments();

    if (parser.isSet(convert)) {
        // --convert already names its input, so a FILE beside it would be a second one.
        if (!files.isEmpty()) return commandLine.Refuse(QStringLiteral("--convert takes no FILE"));
        if (!parser.isSet(output))
            return commandLine.Refuse(QStringLiteral("--convert needs -o OUT"));
        QCoreApplication app(argc, argv);  // no display needed
        QCoreApplication::setApplicationName(QStringLiteral("tvkeditor"));
        return tvkeditor::RunConversion(parser.value(convert), parser.value(output));
    }
    // Only runs without --convert get this far, so -o has nothing to apply to.
    if (parser.isSet(output)) return commandLine.Refuse(QStringLiteral("-o goes with --convert"));
    if (files.size() > 1) return commandLine.Refuse(QStringLiteral("only one FILE can be opened"));

    // Qt needs the QApplication before the first widget, so this stays ahead of the form.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TVK Editor"));
    tvkgui::SetUpWindowProgram(app, QStringLiteral("tvkeditor"));
    tvkeditor::EditorSettings settings;
    if (!files.isEmpty()) settings.file = files.first();
    settings.memory = tvkgui::Memory::ForProgram(QStringLiteral("tvkeditor"));

    tvkeditor::TForm1 form(settings);
    form.show();
    form.FormCreate();
    return app.exec();
}
