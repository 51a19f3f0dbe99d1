#include "convert_command.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

#include "picture_file.h"
#include "picture_image.h"
#include "tvkgui/messages.h"
#include "tvkgui/save_file.h"

namespace tvkeditor {

namespace {

bool IsPictureName(const QString& path) {
    return QFileInfo(path).suffix().compare(QLatin1String("tvk"), Qt::CaseInsensitive) == 0;
}

bool IsPngName(const QString& path) {
    return QFileInfo(path).suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
}

QString SaveFailure(const QString& path, const tvkgui::SaveResult& saved) {
    return tvkgui::ConvertCannotSaveMessage(path, tvkgui::SaveErrorText(saved));
}

void PrintError(const QString& text) {
    std::fputs(QStringLiteral("tvkeditor: %1\n").arg(text).toLocal8Bit().constData(), stderr);
}

}  // namespace

bool AsksForConversion(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--convert") == 0 || std::strncmp(argv[i], "--convert=", 10) == 0)
            return true;
    }
    return false;
}

QString Convert(const QString& input, const QString& output) {
    if (IsPngName(output)) {
        PictureRead read = OpenPictureFile(input);
        if (!read.columns) return read.error;
        const QImage image = LightsImage(*read.columns);
        const tvkgui::SaveResult saved = tvkgui::SaveFile(output, PngBytes(image));
        return saved ? QString() : SaveFailure(output, saved);
    }
    const ImageRead read = ReadImageFile(input);
    if (read.image.isNull()) return read.error;
    return SavePictureFile(output, ImageColumns(read.image, HalfBrightness));
}

int RunConversion(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tvkeditor"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Converts a picture file (.tvk) to a PNG image, or a PNG, GIF, BMP or JPEG image to a "
        "picture file, by OUT's extension."));
    parser.addHelpOption();
    const QCommandLineOption convert(QStringLiteral("convert"),
                                     QStringLiteral("The file to convert."), QStringLiteral("IN"));
    const QCommandLineOption outputOption(
        QStringList{QStringLiteral("o"), QStringLiteral("output")},
        QStringLiteral("Where to write the result."), QStringLiteral("OUT"));
    parser.addOptions({convert, outputOption});
    if (!parser.parse(app.arguments())) {
        PrintError(parser.errorText());
        return ExitWrongArguments;
    }
    if (parser.isSet(QStringLiteral("help"))) parser.showHelp(ExitConverted);
    const QString output = parser.value(outputOption);
    if (output.isEmpty() || !parser.positionalArguments().isEmpty() ||
        !(IsPictureName(output) || IsPngName(output))) {
        PrintError(
            QStringLiteral("usage: tvkeditor --convert IN -o OUT (OUT ending in .tvk or "
                           ".png)"));
        return ExitWrongArguments;
    }
    const QString error = Convert(parser.value(convert), output);
    if (!error.isEmpty()) {
        PrintError(error);
        return ExitFailed;
    }
    return ExitConverted;
}

}  // namespace tvkeditor
