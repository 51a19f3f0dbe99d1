/*
 * Converts between pictures and image files without a window, the direction being chosen by the
 * ending of the output name alone. RunConversion checks that ending, calls Convert and turns its
 * error text into a message and an exit status. An empty text means success all the way through.
 */
#include "convert_command.h"

#include <QFileInfo>
#include <cstdio>

#include "editor_messages.h"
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
    return ConvertCannotSaveMessage(path, tvkgui::SaveErrorText(saved, tvkgui::Language::English));
}

void PrintError(const QString& text) {
    // The bytes belong to a temporary that lives until the end of this statement, so the pointer
    // must not be kept.
    std::fputs(QStringLiteral("tvkeditor: %1\n").arg(text).toLocal8Bit().constData(), stderr);
}

}  // namespace

QString Convert(const QString& input, const QString& output) {
    // Any other name is written as a picture file; RunConversion has let only .tvk and .png
    // through.
    if (IsPngName(output)) {
        PictureRead read = OpenPictureFile(input, tvkgui::Language::English);
        if (!read.columns) return read.error;
        const QImage image = LightsImage(*read.columns);
        // A null image is reported as a picture of more columns than a PNG may be wide.
        if (image.isNull()) return PngTooWideMessage(output, read.columns->size(), MaxPngWidth);
        const QByteArray png = PngBytes(image);
        if (png.isEmpty())
            return ConvertCannotSaveMessage(output, QStringLiteral("no PNG image made"));
        const tvkgui::SaveResult saved = tvkgui::SaveFile(output, png);
        return saved ? QString() : SaveFailure(output, saved);
    }
    const ImageRead read = ReadImageFile(input, tvkgui::Language::English);
    if (read.image.isNull()) return read.error;
    return SavePictureFile(output, ImageColumns(read.image, HalfBrightness),
                           tvkgui::Language::English);
}

int RunConversion(const QString& input, const QString& output) {
    // Checked before any file is opened, and told apart from a failed conversion by its exit
    // status.
    if (!(IsPictureName(output) || IsPngName(output))) {
        PrintError(QStringLiteral("--output must end in .tvk or .png"));
        return ExitUsage;
    }
    const QString error = Convert(input, output);
    if (!error.isEmpty()) {
        PrintError(error);
        return ExitFailed;
    }
    return ExitDone;
}

}  // namespace tvkeditor
