// tvkfont: makes a glyph table for the display from a BDF bitmap font, or shows a table as text.
//
//   tvkfont FONT.bdf -o chartable.tvk [--encoding windows-1251] [--preview]
//   tvkfont --preview chartable.tvk

#include <QCommandLineParser>
#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

#include "glyph_table_builder.h"
#include "tvk/bdf.h"
#include "tvk/files.h"
#include "tvk/program.h"
#include "tvkgui/command_line.h"
#include "tvkgui/save_file.h"

namespace {

// Its refusals of a wrong command line come from the Qt command line, with Qt's usage.
constexpr tvk::ProgramVoice Voice{"tvkfont", {}};

// The table could not be made or written: said on standard error.
int Fail(const QString& message) {
    Voice.Say(message.toStdString());
    // The code is handed back so that main can report and leave in one step, as return Fail(...).
    return tvk::ExitFailed;
}

// The whole input, or an empty result with `error` set. Only a regular file is read: a FIFO or
// a device is refused at once, never waited on. Reads no more than one byte past the limit.
std::optional<QByteArray> ReadInput(const QString& path, QString& error) {
    // Answered before opening, because the messages below quote the path and would have nothing to
    // quote.
    if (path.isEmpty()) {
        error = QStringLiteral("no input file name given");
        return std::nullopt;
    }
    // Shared by a failed open and a failed read. It fills `error` and returns the empty result, so
    // a caller only has to return what it gives.
    const auto cannotRead = [&](const tvk::Failure<tvk::FileError>& failure) {
        error = QStringLiteral("cannot read %1: %2")
                    .arg(path, tvkgui::FileErrorText(failure, tvkgui::Language::English));
        return std::nullopt;
    };
    const auto input = tvk::OpenRegularFile(std::filesystem::path(path.toStdU16String()));
    if (!input) return cannotRead(input.Error());
    constexpr auto Limit = static_cast<qsizetype>(tvk::font::MaxBdfBytes);
    // One byte of room beyond the limit tells a file that just fits from one that is too large:
    // exactly Limit bytes leave a size of Limit and pass, while a longer file fills all Limit + 1
    // and is refused below. The buffer starts uninitialized, so the resize to the count fread
    // returned also drops the bytes never written.
    QByteArray bytes(Limit + 1, Qt::Uninitialized);
    bytes.resize(static_cast<qsizetype>(
        std::fread(bytes.data(), 1, static_cast<std::size_t>(bytes.size()), input->get())));
    // A short count from fread means either the end of the file or an error, and only ferror tells
    // them apart. It is checked before the size, so a partly read file is never taken for a whole
    // one.
    if (std::ferror(input->get())) {
        return cannotRead(tvk::FileFailure(tvk::FileError::CannotRead, errno));
    }
    if (bytes.size() > Limit) {
        error =
            QStringLiteral("%1 is larger than %2 bytes, too large for a font").arg(path).arg(Limit);
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

int main(int argc, char* argv[]) {
    tvkgui::ProgramCommandLine commandLine(
        QStringLiteral("tvkfont"),
        QStringLiteral("Makes a Tarvik glyph table (1536 bytes) from a BDF bitmap font, or "
                       "previews a table."));
    // A reference into commandLine, so the arguments and options added here are the ones its Read
    // goes by; they must all be added before that call.
    QCommandLineParser& parser = commandLine.parser;
    parser.addPositionalArgument(
        QStringLiteral("input"),
        QStringLiteral("A BDF font, or with --preview alone a glyph table."));
    parser.addOption({{QStringLiteral("o"), QStringLiteral("output")},
                      QStringLiteral("Write the glyph table to <file>, - for standard output."),
                      QStringLiteral("file")});
    parser.addOption(
        {QStringLiteral("encoding"),
         QStringLiteral("The single-byte encoding of the codes (default windows-1251)."),
         QStringLiteral("name"), QStringLiteral("windows-1251")});
    parser.addOption({QStringLiteral("preview"),
                      QStringLiteral("Print the table as text ('#' lit, '.' dark).")});
    if (const auto ended = commandLine.Read(tvkgui::ArgumentList(argc, argv))) return *ended;

    const QStringList inputs = parser.positionalArguments();
    if (inputs.size() != 1)
        return commandLine.Refuse(QStringLiteral("give exactly one input file"));
    const QString inputPath = inputs.first();
    const bool preview = parser.isSet(QStringLiteral("preview"));
    const bool hasOutput = parser.isSet(QStringLiteral("output"));
    const QString outputPath = parser.value(QStringLiteral("output"));
    // Without -o the value is empty, so --preview alone passes.
    if (preview && outputPath == QStringLiteral("-")) {
        return commandLine.Refuse(QStringLiteral("--preview and -o - both write standard output"));
    }
    // Made only after the arguments are read, since Qt may take options of its own out of argv.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tvkfont"));

    QString error;
    const std::optional<QByteArray> bytes = ReadInput(inputPath, error);
    if (!bytes) return Fail(error);

    tvk::GlyphTable table{};
    // Leading white space is ignored for this test only; ReadBdf below gets the bytes untrimmed.
    if (!bytes->trimmed().startsWith("STARTFONT")) {
        // Input that is not a BDF font can only be previewed as a finished table; with -o there is
        // no font to build from.
        if (!preview || hasOutput) {
            return Fail(QStringLiteral("%1 is not a BDF font (no STARTFONT)").arg(inputPath));
        }
        // Copies no more than the table holds. A shorter input leaves the rest zero: 1000 bytes
        // fill the first 1000 of 1536.
        std::copy_n(bytes->begin(), std::min<qsizetype>(bytes->size(), tvk::GlyphTableBytes),
                    table.begin());
    } else {
        // Asked only now, because whether an output is needed depends on what the input turned out
        // to be.
        if (!hasOutput && !preview) {
            return commandLine.Refuse(QStringLiteral("give an output file with -o"));
        }
        const auto font = tvk::font::ReadBdf(std::string_view(bytes->data(), bytes->size()));
        if (!font) {
            return Fail(QStringLiteral("%1: %2").arg(
                inputPath, QString::fromStdString(tvk::font::LineAndMessage(font.Error()))));
        }
        tvk::font::BuiltGlyphTable built;
        try {
            built = tvk::font::BuildGlyphTable(
                *font, parser.value(QStringLiteral("encoding")).toStdString());
        } catch (const std::invalid_argument& unknown) {
            return Fail(QString::fromLocal8Bit(unknown.what()));
        }
        // Missing glyphs are reported but do not stop the run. Codes 5 and 9 give "no glyph for 2
        // code(s), left dark: 5 9"; each number brings its own leading space.
        if (!built.missingCodes.empty()) {
            std::string list;
            for (int code : built.missingCodes) list += " " + std::to_string(code);
            Voice.Say("no glyph for " + std::to_string(built.missingCodes.size()) +
                      " code(s), left dark:" + list);
        }
        table = built.table;

        if (hasOutput) {
            const tvkgui::SaveResult saved = outputPath == QStringLiteral("-")
                                                 ? tvkgui::WriteStandardOutput(QByteArrayView(
                                                       table.data(), qsizetype(table.size())))
                                                 : tvkgui::SavePictureFile(outputPath, table);
            if (!saved) {
                return Fail(
                    QStringLiteral("cannot write %1: %2")
                        .arg(outputPath, tvkgui::SaveErrorText(saved, tvkgui::Language::English)));
            }
        }
    }
    // Comes after saving, so a failed write ends the run without a preview. Both kinds of input
    // arrive here with `table` filled.
    if (preview) std::fputs(tvk::font::PreviewGlyphTable(table).c_str(), stdout);
    return tvk::ExitDone;
}
