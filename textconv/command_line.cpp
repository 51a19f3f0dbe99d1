/*
 * Runs a conversion from the command line and turns its outcome into an exit status.
 * RunCommandLine checks the arguments and passes the names to Convert, which loads a typeface,
 * scans the input once, opens the output and then streams the text through a setter whose callback
 * writes the columns. A failure in Convert prints a message in English on standard error, and the
 * picture is committed only once the setter has finished. The write status is one variable shared
 * with that callback, so it has to be checked after the reading ends.
 */
#include "command_line.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>

#include <QCommandLineParser>
#include <QFile>

#include "text_conversion.h"
#include "tvk/data_files.h"
#include "tvk/files.h"
#include "tvk/fonts.h"
#include "tvkgui/command_line.h"
#include "tvkgui/save_file.h"

namespace tvktext {

namespace {

constexpr tvkgui::Language English = tvkgui::Language::English;

void PrintError(const QString& text) {
    std::fputs(QStringLiteral("tvktext: %1\n").arg(text).toLocal8Bit().constData(), stderr);
}

struct LoadedFace {
    std::shared_ptr<const tvk::Typeface> face;  // null when it could not be loaded
    QString error;
};

// The glyph table `path` (chartable.tvk when empty) or, for a name ending in .bdf, that font.
LoadedFace LoadFace(const QString& path) {
    const std::filesystem::path name(path.toStdU16String());
    if (!path.isEmpty() && tvk::IsBdfName(name)) {
        tvk::FontLoad font = tvk::LoadTypeface(name);
        // A font that cannot be opened gets the same wording as an unreadable text; any other
        // failure carries the loader's own reason.
        if (!font && font.ErrorKind() == tvk::FontError::CannotOpen)
            return {nullptr, CannotOpenMessage(path, English)};
        if (!font) return {nullptr, BadFontMessage(path, font.Message(), English)};
        return {std::move(*font), {}};
    }
    // Unlike the window, which goes on with dark glyphs, the command line stops: a picture of
    // blank columns written without anyone seeing a warning is of no use. So does a table of
    // the wrong size, which is no glyph table or a cut-short one.
    tvk::GlyphTable table{};
    const std::filesystem::path tablePath = path.isEmpty() ? tvk::FindGlyphTable() : name;
    if (const auto loaded = tvk::LoadWholeGlyphTable(table, tablePath); !loaded) {
        return {nullptr, tvkgui::CannotOpenText(QString::fromStdU16String(tablePath.u16string()),
                                                loaded.Error(), English)};
    }
    return {std::make_shared<const tvk::Typeface>(tvk::Typeface::FromGlyphTable(table)), {}};
}

// The default case serves CannotRead. None also falls there, so call this only after a failure.
QString ReadFailureMessage(TextReadError error, const QString& inputName) {
    switch (error) {
        case TextReadError::TooLarge:
            return TooLargeMessage(inputName, MaxPipedTextBytes, English);
        case TextReadError::CannotSpool:
            return CannotSpoolMessage(inputName, English);
        default:
            return CannotOpenMessage(inputName, English);
    }
}

// "-" stands for standard input or output. The text is read through once before the output is
// opened, so that a text that cannot be read leaves the output as it was.
int Convert(const QString& input, const QString& output, const QString& fontPath) {
    // The typeface comes first, so a bad font ends the run before the input is read or the output
    // is opened.
    const LoadedFace loaded = LoadFace(fontPath);
    if (!loaded.face) {
        PrintError(loaded.error);
        return ExitFailed;
    }

    if (input.isEmpty()) {
        PrintError(
            tvkgui::CannotOpenText(input, tvk::FileFailure(tvk::FileError::NoName), English));
        return ExitFailed;
    }
    // Only the exact name "-" means standard input; a file of that name can be given as "./-".
    const bool fromStandardInput = input == u"-";
    const QString inputName = fromStandardInput ? QStringLiteral("stdin") : input;
    QFile file;
    if (fromStandardInput) {
        // If this fails the file stays closed, and TextInput::Open then tries to open it without a
        // name and reports CannotRead.
        file.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered);
    } else {
        file.setFileName(input);
    }
    // Declared after `file` because it keeps a pointer to it: it is destroyed first.
    TextInput text;
    if (const TextReadError opened = text.Open(file); opened != TextReadError::None) {
        PrintError(ReadFailureMessage(opened, inputName));
        return ExitFailed;
    }

    const bool toStandardOutput = output == u"-";
    const QString outputName = toStandardOutput ? QStringLiteral("stdout") : output;
    tvkgui::SaveStream picture;
    tvkgui::SaveResult saved =
        toStandardOutput ? picture.OpenStandardOutput() : picture.Open(output);
    if (!saved) {
        PrintError(CannotWriteMessage(outputName, saved, English));
        return ExitFailed;
    }
    // The callback stores each write's result in `saved` and returns it as a bool, so the reason
    // for a failed write is still there for the check after Finish().
    tvk::TextSetter setter(*loaded.face, tvk::TextSetter::Breaks::EndLines,
                           [&](std::span<const tvk::ColumnByte> columns) {
                               saved = picture.Write(QByteArrayView(
                                   columns.data(), static_cast<qsizetype>(columns.size())));
                               return static_cast<bool>(saved);
                           });
    const tvk::TextEncoding encoding = text.Encoding();
    const auto put = [&](std::string_view piece) { return setter.PutTextFile(piece, encoding); };
    // Read() returns None also when `put` stopped it, so only input failures are caught here.
    // Leaving at this point skips Commit().
    if (text.Read(put) != TextReadError::None) {
        PrintError(CannotOpenMessage(inputName, English));
        return ExitFailed;
    }
    // Commit() runs only if the setter finished. Otherwise `saved` keeps the result of the last
    // write, and committing would overwrite that reason.
    if (setter.Finish()) saved = picture.Commit();
    if (!saved) {
        PrintError(CannotWriteMessage(outputName, saved, English));
        return ExitFailed;
    }
    // Replaced characters are a warning: the picture is already committed and the status stays
    // ExitDone.
    if (setter.Replaced() > 0) {
        PrintError(loaded.face->IsProportional() ? MissingInFontMessage(setter.Replaced(), English)
                                                 : ReplacedMessage(setter.Replaced(), English));
    }
    return ExitDone;
}

}  // namespace

int RunCommandLine(const QStringList& arguments) {
    tvkgui::ProgramCommandLine commandLine(
        QStringLiteral("tvktext"),
        QStringLiteral("Turns a text file (UTF-8 or Windows-1251) into a Tarvik picture file, "
                       "drawing it with chartable.tvk (from the working folder, else the "
                       "installed one) or with the font given. Without arguments the window "
                       "opens."));
    QCommandLineParser& parser = commandLine.parser;
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("The picture file to write."),
                                          QStringLiteral("OUTPUT"));
    parser.addOption(outputOption);
    const QCommandLineOption fontOption(
        QStringLiteral("font"),
        QStringLiteral("A glyph table (.tvk) to use instead of chartable.tvk, or a BDF font "
                       "(.bdf) at most 8 pixels high, whose characters keep their own widths."),
        QStringLiteral("FONT"));
    parser.addOption(fontOption);
    parser.addPositionalArgument(QStringLiteral("INPUT"),
                                 QStringLiteral("The text file to convert, - for standard input."),
                                 QStringLiteral("INPUT -o OUTPUT"));

    // A value here is the exit status of a run that is already over; without one the parsed
    // arguments are ready to use.
    if (const auto ended = commandLine.Read(arguments)) return *ended;
    const QStringList inputs = parser.positionalArguments();
    if (inputs.size() != 1 || !parser.isSet(outputOption)) {
        return commandLine.Refuse(QStringLiteral("give one INPUT and -o OUTPUT"));
    }
    try {
        // LoadFace takes an empty path to mean chartable.tvk, so an explicitly empty --font would
        // otherwise quietly draw with the default table.
        if (parser.isSet(fontOption) && parser.value(fontOption).isEmpty()) {
            return commandLine.Refuse(QStringLiteral("--font needs a file name"));
        }
        return Convert(inputs.front(), parser.value(outputOption), parser.value(fontOption));
    } catch (const std::bad_alloc&) {
        PrintError(OutOfMemoryMessage(English));
        return ExitFailed;
    }
}

}  // namespace tvktext
