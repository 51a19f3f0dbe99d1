#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "textconv_test_support.h"

namespace {

using textconvtest::DistinctTable;
using textconvtest::Glyphs;
using textconvtest::RunTvktext;
using tvktest::TempDir;

class CommandLine : public testing::Test {
  protected:
    CommandLine() { textconvtest::WriteGlyphTable(dir, table); }

    TempDir dir;
    tvk::GlyphTable table = DistinctTable();
};

TEST_F(CommandLine, ConvertsAFile) {
    dir.Write("in.txt", "AB\nЖ\n");
    const auto run = RunTvktext({"in.txt", "-o", "out.tvk"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.errorOutput.isEmpty()) << run.errorOutput.toStdString();
    EXPECT_EQ(tvk::ReadPictureFile(dir / "out.tvk"), Glyphs(table, {65, 66, 10, 198, 10}));
}

TEST_F(CommandLine, ReadsStandardInputForADash) {
    const auto run = RunTvktext({"-", "--output", "out.tvk"}, dir.path(), "AB");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(tvk::ReadPictureFile(dir / "out.tvk"), Glyphs(table, {65, 66, 10}));
}

TEST_F(CommandLine, ReplacedCharactersAreCountedOnStandardError) {
    const auto run = RunTvktext({"-", "-o", "out.tvk"}, dir.path(), "A😀B中\n中");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(tvk::ReadPictureFile(dir / "out.tvk"), Glyphs(table, {65, 63, 66, 63, 10, 63, 10}));
    EXPECT_EQ(run.errorOutput.count(u'\n'), 1) << run.errorOutput.toStdString();
    EXPECT_TRUE(run.errorOutput.contains(QStringLiteral("3"))) << run.errorOutput.toStdString();
}

TEST_F(CommandLine, RunsWithoutADisplay) {
    dir.Write("in.txt", "AB");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(name));
    }
    const auto run = RunTvktext({"in.txt", "-o", "out.tvk"}, dir.path(), {}, environment);
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();
    EXPECT_EQ(tvk::ReadPictureFile(dir / "out.tvk"), Glyphs(table, {65, 66, 10}));
}

struct FailureCase {
    const char* name;
    bool glyphTable;
    QStringList arguments;
    int exitCode;
    const char* mentioned;  // what the message on standard error names
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(CommandLineFailure, ExitsNonZeroWithAMessageAndNoOutput) {
    const FailureCase& c = GetParam();
    TempDir dir;
    if (c.glyphTable) textconvtest::WriteGlyphTable(dir, DistinctTable());
    dir.Write("in.txt", "AB");
    std::filesystem::create_directory(dir / "folder");

    const auto run = RunTvktext(c.arguments, dir.path());
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(run.errorOutput.contains(QString::fromUtf8(c.mentioned)))
        << run.errorOutput.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir / "out.tvk"));
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, CommandLineFailure,
    testing::Values(
        FailureCase{"no_glyph_table", false, {"in.txt", "-o", "out.tvk"}, 1, "chartable.tvk"},
        FailureCase{"missing_input", true, {"missing.txt", "-o", "out.tvk"}, 1, "missing.txt"},
        FailureCase{"input_is_a_folder", true, {"folder", "-o", "out.tvk"}, 1, "folder"},
        FailureCase{"no_output", true, {"in.txt"}, 2, "-o OUTPUT"},
        FailureCase{"two_inputs", true, {"in.txt", "in.txt", "-o", "out.tvk"}, 2, "-o OUTPUT"},
        FailureCase{"unknown_option", true, {"in.txt", "-x", "-o", "out.tvk"}, 2, "'x'"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
