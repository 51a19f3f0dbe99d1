// tvkeditor: draws pictures for the Tarvik display pixel by pixel.
//
//   tvkeditor [FILE]     opens FILE at start

#include <QApplication>
#include <QCommandLineParser>

#include "editor_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TVK Editor"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Draws pictures for the Tarvik display pixel by pixel."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A picture file to open at start."),
                                 QStringLiteral("[FILE]"));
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
