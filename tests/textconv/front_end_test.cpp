// The window and the command line side by side: same text, same picture; same failures, same
// care for the output file.

#include <gtest/gtest.h>

#include <unistd.h>
#include <ostream>
#include <string>

#include "tvk/files.h"
#include "tvktest/save_targets.h"
#include "window_fixture.h"

namespace {

using namespace std::string_literals;
using textconvtest::FolderContents;
using textconvtest::RunTvktext;
using textconvtest::ToQString;
using textconvtest::WindowTest;
using tvktest::SaveTarget;
using tvktest::SaveTargetCase;
using tvktest::SaveTargetPlace;

struct TextCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

std::string EveryByte() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

class SameBytes : public WindowTest, public testing::WithParamInterface<TextCase> {};

TEST_P(SameBytes, WindowAndCommandLineWriteTheSamePicture) {
    const auto input = dir.Write("in.txt", GetParam().bytes);
    OpenWindow();
    OpenFile(input);
    Generate(dir / "window.tvk");

    const auto run = RunTvktext(
        {QStringLiteral("in.txt"), QStringLiteral("-o"), QStringLiteral("command-line.tvk")},
        dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();

    const auto fromWindow = tvk::ReadPictureFile(dir / "window.tvk");
    ASSERT_TRUE(fromWindow);
    EXPECT_EQ(tvk::ReadPictureFile(dir / "command-line.tvk"), fromWindow);
    // Both tell of replaced characters, or neither does.
    EXPECT_EQ(messages.size(), run.errorOutput.isEmpty() ? 0 : 1) << run.errorOutput.toStdString();
    EXPECT_TRUE(errors.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    FrontEnds, SameBytes,
    testing::Values(TextCase{"utf8_cyrillic_no_break_space_tab", "При\u00A0вет\tA\n"},
                    TextCase{"utf8_bom_and_emoji",
                             "\xEF\xBB\xBF"
                             "A😀B"},
                    TextCase{"line_and_paragraph_separators", "A\u2028B\u2029C"},
                    TextCase{"cp1251_every_byte", EveryByte()},
                    TextCase{"crlf_and_empty_lines", "A\r\n\r\n\r\n"},
                    TextCase{"cr_only", "A\rB\r"}, TextCase{"code_zero", "A\0B"s},
                    TextCase{"empty", ""}, TextCase{"one_break", "\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the output goes, relative to the test folder, and what is made there first.
struct OutputCase {
    const char* name;
    const char* output;
    const char* folderToMake;  // nullptr for none
    bool readOnlyFolder;       // the made folder loses its write permission
};

void PrintTo(const OutputCase& c, std::ostream* out) {
    *out << c.name;
}

class UnwritableOutput : public WindowTest, public testing::WithParamInterface<OutputCase> {
  protected:
    void SetUp() override {
        const OutputCase& c = GetParam();
        if (c.readOnlyFolder && geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
        if (c.folderToMake) {
            std::filesystem::create_directory(dir / c.folderToMake);
            if (c.readOnlyFolder) {
                std::filesystem::permissions(dir / c.folderToMake,
                                             std::filesystem::perms::owner_write,
                                             std::filesystem::perm_options::remove);
            }
        }
        dir.Write("in.txt", "AB");
    }

    void ExpectNothingLeftBehind(const std::vector<std::string>& before) {
        const OutputCase& c = GetParam();
        EXPECT_EQ(FolderContents(dir.path()), before);
        if (c.folderToMake) {
            EXPECT_TRUE(FolderContents(dir / c.folderToMake).empty());
        }
    }
};

TEST_P(UnwritableOutput, WindowReportsItAndLeavesNoFile) {
    OpenWindow();
    const auto before = FolderContents(dir.path());
    Generate(dir / GetParam().output);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(ToQString(dir / GetParam().output)))
        << errors.front().toStdString();
    EXPECT_TRUE(messages.isEmpty());
    ExpectNothingLeftBehind(before);
}

TEST_P(UnwritableOutput, CommandLineReportsItAndLeavesNoFile) {
    const auto before = FolderContents(dir.path());
    const QString output = QString::fromUtf8(GetParam().output);
    const auto run =
        RunTvktext({QStringLiteral("in.txt"), QStringLiteral("-o"), output}, dir.path());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.errorOutput.contains(output)) << run.errorOutput.toStdString();
    ExpectNothingLeftBehind(before);
}

INSTANTIATE_TEST_SUITE_P(
    FrontEnds, UnwritableOutput,
    testing::Values(OutputCase{"folder_missing", "no-such-folder/out.tvk", nullptr, false},
                    OutputCase{"output_is_a_folder", "folder", "folder", false},
                    OutputCase{"read_only_folder", "folder/out.tvk", "folder", true}),
    [](const auto& info) { return std::string(info.param.name); });

// Anything but a plain file or a new one: written in place, or the failure said, never replaced.
class SaveTargets : public WindowTest, public testing::WithParamInterface<SaveTargetCase> {
  protected:
    // The default memo text, "Tarvik", and a file that holds the same.
    SaveTargets() { dir.Write("in.txt", "Tarvik"); }

    tvk::ColumnImage Expected() const {
        return textconvtest::Glyphs(table, {'T', 'a', 'r', 'v', 'i', 'k', 10});
    }
    static std::string Bytes(const tvk::ColumnImage& picture) {
        return std::string(picture.begin(), picture.end());
    }
};

TEST_P(SaveTargets, WindowWritesInPlaceOrSaysWhy) {
    const SaveTargetCase& c = GetParam();
    if (c.target == SaveTarget::StandardOutput || c.target == SaveTarget::FullStandardOutput) {
        GTEST_SKIP() << "the window has no standard output";
    }
    SaveTargetPlace place(dir, c.target);
    if (!place.Skip().empty()) GTEST_SKIP() << place.Skip();
    OpenWindow();

    Generate(place.Argument());

    EXPECT_EQ(errors.size(), c.saved ? 0 : 1);
    EXPECT_TRUE(errors.join(QString()).contains(QString::fromUtf8(c.says)))
        << errors.join(QString()).toStdString();
    EXPECT_TRUE(place.Unchanged());
    if (c.target == SaveTarget::FifoWithReader) {
        EXPECT_EQ(place.Delivered({}), Bytes(Expected()));
    }
}

TEST_P(SaveTargets, CommandLineWritesInPlaceOrSaysWhy) {
    const SaveTargetCase& c = GetParam();
    SaveTargetPlace place(dir, c.target);
    if (!place.Skip().empty()) GTEST_SKIP() << place.Skip();

    const QStringList arguments{QStringLiteral("in.txt"), QStringLiteral("-o"),
                                ToQString(place.Argument())};
    QStringList runner;
    for (const std::string& word : place.Runner()) runner << QString::fromStdString(word);
    const auto run =
        runner.isEmpty()
            ? RunTvktext(arguments, dir.path())
            : tvktest::RunProgram(runner.front(),
                                  runner.mid(1) << QStringLiteral(TVKTEXT_PROGRAM) << arguments,
                                  ToQString(dir.path()));

    EXPECT_EQ(run.exitCode, c.saved ? 0 : 1) << run.errorOutput.toStdString();
    EXPECT_TRUE(run.errorOutput.contains(
        QString::fromUtf8(c.saysOnCommandLine ? c.saysOnCommandLine : c.says)))
        << run.errorOutput.toStdString();
    EXPECT_TRUE(place.Unchanged());
    if (c.target == SaveTarget::FifoWithReader || c.target == SaveTarget::StandardOutput) {
        EXPECT_EQ(place.Delivered(run.output.toStdString()), Bytes(Expected()));
    }
}

INSTANTIATE_TEST_SUITE_P(
    FrontEnds, SaveTargets,
    testing::Values(SaveTargetCase{"null_device", SaveTarget::NullDevice, true, ""},
                    SaveTargetCase{"full_device", SaveTarget::FullDevice, false,
                                   "не осталось места", "no space left"},
                    SaveTargetCase{"fifo_with_a_reader", SaveTarget::FifoWithReader, true, ""},
                    SaveTargetCase{"standard_output", SaveTarget::StandardOutput, true, ""},
                    SaveTargetCase{"standard_output_is_dev_full", SaveTarget::FullStandardOutput,
                                   false, "не осталось места", "no space left"},
                    SaveTargetCase{"folder", SaveTarget::Folder, false, "папка", "a folder"},
                    SaveTargetCase{"full_disk", SaveTarget::FullDisk, false, "не осталось места",
                                   "no space left"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
