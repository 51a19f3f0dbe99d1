// tvkfont: makes a glyph table for the display from a BDF bitmap font, or shows a table as text.
//
//   tvkfont FONT.bdf -o chartable.tvk [--encoding windows-1251] [--preview]
//   tvkfont --preview chartable.tvk

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <cstdio>
#include <string>

#include "bdf.h"
#include "glyph_table_builder.h"
#include "tvk/files.h"

namespace {

int Fail(const QString& message) {
    std::fprintf(stderr, "tvkfont: %s\n", qPrintable(message));
    return 1;
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("tvkfont");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Makes a Tarvik glyph table (1536 bytes) from a BDF bitmap font, or previews a table.");
    parser.addHelpOption();
    parser.addPositionalArgument("input", "A BDF font, or with --preview alone a glyph table.");
    parser.addOption({{"o", "output"}, "Write the glyph table to <file>.", "file"});
    parser.addOption({"encoding", "The single-byte encoding of the codes (default windows-1251).",
                      "name", "windows-1251"});
    parser.addOption({"preview", "Print the table as text ('#' lit, '.' dark)."});
    parser.process(app);

    const QStringList inputs = parser.positionalArguments();
    if (inputs.size() != 1) return Fail("give exactly one input file (see --help)");
    const QString inputPath = inputs.first();
    const bool preview = parser.isSet("preview");
    const QString outputPath = parser.value("output");

    QFile input(inputPath);
    if (!input.open(QIODevice::ReadOnly)) {
        return Fail(QString("cannot read %1: %2").arg(inputPath, input.errorString()));
    }
    const QByteArray bytes = input.readAll();

    tvk::GlyphTable table{};
    if (!bytes.trimmed().startsWith("STARTFONT")) {
        if (!preview || !outputPath.isEmpty()) {
            return Fail(QString("%1 is not a BDF font (no STARTFONT)").arg(inputPath));
        }
        std::copy_n(bytes.begin(), std::min<qsizetype>(bytes.size(), tvk::GlyphTableBytes),
                    table.begin());
    } else {
        if (outputPath.isEmpty() && !preview) return Fail("give an output file with -o");
        tvk::font::BuiltGlyphTable built;
        try {
            const auto font = tvk::font::ParseBdf(std::string_view(bytes.data(), bytes.size()));
            built = tvk::font::BuildGlyphTable(font, parser.value("encoding").toStdString());
        } catch (const std::exception& error) {
            return Fail(QString("%1: %2").arg(inputPath, error.what()));
        }
        if (!built.missingCodes.empty()) {
            std::string list;
            for (int code : built.missingCodes) list += " " + std::to_string(code);
            std::fprintf(stderr, "tvkfont: no glyph for %zu code(s), left dark:%s\n",
                         built.missingCodes.size(), list.c_str());
        }
        table = built.table;

        if (!outputPath.isEmpty()) {
            QSaveFile output(outputPath);
            if (!output.open(QIODevice::WriteOnly) ||
                output.write(reinterpret_cast<const char*>(table.data()), table.size()) !=
                    static_cast<qint64>(table.size()) ||
                !output.commit()) {
                return Fail(QString("cannot write %1: %2").arg(outputPath, output.errorString()));
            }
        }
    }
    if (preview) std::fputs(tvk::font::PreviewGlyphTable(table).c_str(), stdout);
    return 0;
}
