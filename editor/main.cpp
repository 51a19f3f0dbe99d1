// tvkeditor: draws pictures for the Tarvik display pixel by pixel.
//
//   tvkeditor [FILE]                 opens FILE at start
//   tvkeditor --convert IN -o OUT    converts between .tvk and .png without a window

#include <QApplication>
#include <QCommandLineParser>

#include "convert_command.h"
#include "editor_window.h"

int main(int argc, char* argv[]) {
    // Decided before any application object, so that converting needs no display.
    if (tvkeditor::AsksForConversion(argc, argv)) return tvkeditor::RunConversion(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TVK Editor"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Draws pictures for the Tarvik display pixel by pixel."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A picture file to open at start."),
                                 QStringLiteral("[FILE]"));
    parser.addOption({QStringLiteral("convert"),
                      QStringLiteral("Converts IN to OUT (.tvk or .png) without a window."),
                      QStringLiteral("IN")});
    parser.addOption({QStringList{QStringLiteral("o"), QStringLiteral("output")},
                      QStringLiteral("With --convert: where the result goes."),
                      QStringLiteral("OUT")});
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        parser.showHelp(2);  // exits
    }

    tvkeditor::EditorSettings settings;
    if (!files.isEmpty()) settings.file = files.first();

    tvkeditor::TForm1 form(settings);
    form.show();
    form.FormCreate();
    return app.exec();
}
