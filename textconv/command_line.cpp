#include "command_line.h"

#include <cstdio>

#include <QCommandLineParser>
#include <QFile>

#include "text_conversion.h"
#include "tvk/files.h"
#include "tvkgui/picture_file.h"

namespace tvktext {

namespace {

void PrintError(const QString& text) {
    std::fputs(QStringLiteral("tvktext: %1\n").arg(text).toLocal8Bit().constData(), stderr);
}

}  // namespace

int RunCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Turns a text file (UTF-8 or Windows-1251) into a Tarvik picture file, "
                       "drawing it with chartable.tvk from the working directory. Without "
                       "arguments the window opens."));
    const QCommandLineOption helpOption = parser.addHelpOption();
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("The picture file to write."),
                                          QStringLiteral("OUTPUT"));
    parser.addOption(outputOption);
    parser.addPositionalArgument(QStringLiteral("INPUT"),
                                 QStringLiteral("The text file to convert, - for standard input."));

    if (!parser.parse(arguments)) {
        PrintError(parser.errorText());
        return ExitUsage;
    }
    if (parser.isSet(helpOption)) {
        std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
        return ExitConverted;
    }
    const QStringList inputs = parser.positionalArguments();
    if (inputs.size() != 1 || !parser.isSet(outputOption)) {
        PrintError(QStringLiteral("usage: tvktext INPUT -o OUTPUT"));
        return ExitUsage;
    }
    const QString input = inputs.front();
    const QString output = parser.value(outputOption);

    // Unlike the window, which goes on with dark glyphs, the command line stops: a picture of
    // blank columns written without anyone seeing a warning is of no use.
    tvk::GlyphTable table{};
    if (!tvk::LoadGlyphTable(table)) {
        PrintError(CannotOpenMessage(QString::fromUtf8(tvk::GlyphTableFileName)));
        return ExitFailed;
    }

    QFile file;
    if (input == u"-") {
        file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(input);
    }
    const std::optional<QString> text = ReadText(file);
    if (!text) {
        PrintError(CannotOpenMessage(input == u"-" ? QStringLiteral("stdin") : input));
        return ExitFailed;
    }

    const TextPicture result = ConvertText(*text, table);
    if (!tvkgui::SavePictureFile(output, result.picture)) {
        PrintError(CannotWriteMessage(output));
        return ExitFailed;
    }
    if (result.replaced > 0) PrintError(ReplacedMessage(result.replaced));
    return ExitConverted;
}

}  // namespace tvktext
