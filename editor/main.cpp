// tvkeditor: draws pictures for the Tarvik display pixel by pixel.
//
//   tvkeditor [FILE]     opens FILE at start

#include <QApplication>
#include <QCommandLineParser>

#include "editor_window.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("TVK Editor");

    QCommandLineParser parser;
    parser.setApplicationDescription("Draws pictures for the Tarvik display pixel by pixel.");
    parser.addHelpOption();
    parser.addPositionalArgument("file", "A picture file to open at start.", "[FILE]");
    parser.process(app);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) {
        parser.showHelp(2);  // exits
    }

    tvkeditor::TForm1 form;
    form.show();
    if (!files.isEmpty()) form.OpenPicture(files.first());
    return app.exec();
}
