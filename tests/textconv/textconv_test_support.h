#pragma once

// What the converter's tests share, under either framework: a glyph table whose slots all
// differ, the picture expected for a run of character codes, and a way to run the tvktext
// program itself.

#include <filesystem>
#include <string>
#include <vector>

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "tvk/display.h"
#include "tvk/files.h"
#include "tvktest/glyph_frames.h"
#include "tvktest/run_program.h"
#include "tvktest/temp_dir.h"

namespace textconvtest {

// The tests' numbered table: neighbouring slots differ, so a glyph taken from the wrong slot
// shows.
inline tvk::GlyphTable DistinctTable() {
    return tvktest::NumberedTable();
}

// Code c draws bytes 6(c - 1) to 6(c - 1) + 5 of the table; code 0 draws six dark columns.
inline tvk::ColumnImage Glyphs(const tvk::GlyphTable& table, const std::vector<int>& codes) {
    return tvktest::PictureOf(table, codes);
}

inline void WriteGlyphTable(const tvktest::TempDir& dir, const tvk::GlyphTable& table) {
    dir.Write(tvk::GlyphTableFileName, tvktest::AsBytes(table));
}

inline QString ToQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

inline QByteArray ToBytes(const std::string& bytes) {
    return QByteArray::fromStdString(bytes);
}

using ProcessResult = tvktest::ProgramRun;

// A program's arguments, also written as plain literals: {"in.txt", "-o", "out.tvk"}.
struct Arguments : QStringList {
    Arguments(std::initializer_list<const char*> words) {
        for (const char* word : words) append(QString::fromUtf8(word));
    }
    Arguments(std::initializer_list<QString> words) : QStringList(words) {}
    Arguments(const QStringList& list) : QStringList(list) {}
};

// Runs the built tvktext with `arguments` in `folder`, feeding it `input` on standard input.
inline ProcessResult RunTvktext(
    const Arguments& arguments, const std::filesystem::path& folder, const QByteArray& input = {},
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    return tvktest::RunProgram(QStringLiteral(TVKTEXT_PROGRAM), arguments, ToQString(folder), input,
                               environment);
}

// How a run ended, for a failure's message.
inline QString Said(const ProcessResult& run) {
    return QStringLiteral("exit code %1, standard error: %2")
        .arg(run.exitCode)
        .arg(run.errorOutput);
}

}  // namespace textconvtest
