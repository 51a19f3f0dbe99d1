#include "command_line.h"

#include <cstdio>
#include <new>

#include <QCommandLineParser>
#include <QFile>

#include "text_conversion.h"
#include "tvk/files.h"
#include "tvkgui/save_file.h"

namespace tvktext {

namespace {

void PrintError(const QString& text) {
    std::fputs(QStringLiteral("tvktext: %1\n").arg(text).toLocal8Bit().constData(), stderr);
}

// "-" stands for standard input or output.
int Convert(const QString& input, const QString& output) {
    // Unlike the window, which goes on with dark glyphs, the command line stops: a picture of
    // blank columns written without anyone seeing a warning is of no use.
    tvk::GlyphTable table{};
    if (const tvk::FileStatus loaded = tvk::LoadGlyphTable(table); !loaded) {
        PrintError(tvkgui::CannotOpenText(QString::fromUtf8(tvk::GlyphTableFileName), loaded));
        return ExitFailed;
    }

    if (input.isEmpty()) {
        PrintError(tvkgui::CannotOpenText(input, {tvk::FileError::NoName}));
        return ExitFailed;
    }
    const bool fromStandardInput = input == u"-";
    const QString inputName = fromStandardInput ? QStringLiteral("stdin") : input;
    QFile file;
    if (fromStandardInput) {
        file.open(stdin, QIODevice::ReadOnly);
    } else {
        file.setFileName(input);
    }
    const TextRead read = ReadText(file);
    if (read.error != TextReadError::None) {
        PrintError(read.error == TextReadError::TooLarge ? TooLargeMessage(inputName)
                                                         : CannotOpenMessage(inputName));
        return ExitFailed;
    }

    const TextPicture result = ConvertText(read.text, table);
    const bool toStandardOutput = output == u"-";
    const tvkgui::SaveResult saved =
        toStandardOutput
            ? tvkgui::WriteStandardOutput(QByteArrayView(
                  result.picture.data(), static_cast<qsizetype>(result.picture.size())))
            : tvkgui::SavePictureFile(output, result.picture);
    if (!saved) {
        PrintError(CannotWriteMessage(toStandardOutput ? QStringLiteral("stdout") : output, saved));
        return ExitFailed;
    }
    if (result.replaced > 0) PrintError(ReplacedMessage(result.replaced));
    return ExitConverted;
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
    try {
        return Convert(inputs.front(), parser.value(outputOption));
    } catch (const std::bad_alloc&) {
        PrintError(OutOfMemoryMessage());
        return ExitFailed;
    }
}

}  // namespace tvktext
