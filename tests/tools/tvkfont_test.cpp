// tvkfont run as a program: where it saves, what input it refuses.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "tvktest/run_program.h"
#include "tvktest/save_targets.h"
#include "tvktest/temp_dir.h"

namespace {

using tvktest::SaveTarget;
using tvktest::SaveTargetCase;
using tvktest::SaveTargetPlace;
using tvktest::TempDir;

const QString TinyFont = QStringLiteral(TVK_TEST_DATA_DIR "/tiny.bdf");

tvktest::ProgramRun RunTvkfont(const QStringList& arguments) {
    return tvktest::RunProgram(QStringLiteral(TVKFONT_PATH), arguments);
}

QString Q(const std::string& text) {
    return QString::fromStdString(text);
}

// The table tvkfont writes to a plain file, to compare with what reached anywhere else.
std::string TinyTable(const TempDir& dir) {
    const auto file = dir / "plain.tvk";
    EXPECT_EQ(RunTvkfont({TinyFont, QStringLiteral("-o"), Q(file.string())}).exitCode, 0);
    return TempDir::Read(file);
}

class TvkfontTarget : public testing::TestWithParam<SaveTargetCase> {};

TEST_P(TvkfontTarget, WritesInPlaceOrFailsSayingWhyAndNeverReplacesIt) {
    const SaveTargetCase& c = GetParam();
    TempDir dir;
    const std::string table = TinyTable(dir);
    SaveTargetPlace place(dir, c.target);
    if (!place.Skip().empty()) GTEST_SKIP() << place.Skip();

    const auto run = RunTvkfont({TinyFont, QStringLiteral("-o"), Q(place.Argument())});

    EXPECT_EQ(run.exitCode, c.saved ? 0 : 1) << run.errorOutput.toStdString();
    EXPECT_TRUE(run.errorOutput.contains(QString::fromUtf8(c.says)))
        << run.errorOutput.toStdString();
    EXPECT_TRUE(place.Unchanged());
    if (c.target == SaveTarget::FifoWithReader || c.target == SaveTarget::StandardOutput) {
        EXPECT_EQ(place.Delivered(run.output.toStdString()), table);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, TvkfontTarget,
    testing::Values(SaveTargetCase{"NullDevice", SaveTarget::NullDevice, true, ""},
                    SaveTargetCase{"FullDevice", SaveTarget::FullDevice, false, "no space left"},
                    SaveTargetCase{"FifoWithReader", SaveTarget::FifoWithReader, true, ""},
                    SaveTargetCase{"StandardOutput", SaveTarget::StandardOutput, true, ""},
                    SaveTargetCase{"Folder", SaveTarget::Folder, false, "folder"},
                    SaveTargetCase{"FullDisk", SaveTarget::FullDisk, false, "no space left"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TvkfontInput, EndlessOrTooLargeInputEndsWithAMessage) {
    TempDir dir;
    const auto large = dir.Write("large.bdf", "STARTFONT 2.1\n");
    std::filesystem::resize_file(large, 4 * 1024 * 1024 + 1);
    for (const std::string& input : {std::string("/dev/zero"), large.string()}) {
        const auto run =
            RunTvkfont({Q(input), QStringLiteral("-o"), Q((dir / "out.tvk").string())});
        EXPECT_EQ(run.exitCode, 1) << input;
        EXPECT_TRUE(run.errorOutput.contains(QStringLiteral("too large")))
            << run.errorOutput.toStdString();
        EXPECT_FALSE(std::filesystem::exists(dir / "out.tvk"));
    }
}

TEST(TvkfontInput, MalformedFontsAreRefusedNamingTheLine) {
    TempDir dir;
    const auto out = dir / "out.tvk";
    for (const auto& entry : std::filesystem::directory_iterator(TVK_TEST_DATA_DIR "/malformed")) {
        const auto run =
            RunTvkfont({Q(entry.path().string()), QStringLiteral("-o"), Q(out.string())});
        EXPECT_EQ(run.exitCode, 1) << entry.path();
        EXPECT_TRUE(run.errorOutput.contains(QStringLiteral(": line ")))
            << run.errorOutput.toStdString();
        EXPECT_FALSE(std::filesystem::exists(out)) << entry.path();
    }
}

TEST(TvkfontInput, NoNamesGetAPlainMessage) {
    TempDir dir;
    for (const QStringList& arguments :
         {QStringList{QStringLiteral(""), QStringLiteral("-o"), Q((dir / "out.tvk").string())},
          QStringList{TinyFont, QStringLiteral("-o"), QStringLiteral("")}}) {
        const auto run = RunTvkfont(arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errorOutput.contains(QStringLiteral("no ")))
            << run.errorOutput.toStdString();
        EXPECT_FALSE(run.errorOutput.contains(QStringLiteral("QSaveFile")))
            << run.errorOutput.toStdString();
        EXPECT_FALSE(run.errorOutput.contains(QStringLiteral("QFSFileEngine")))
            << run.errorOutput.toStdString();
    }
}

}  // namespace
