// tvkfont run as a program: where it saves, what input it refuses.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tvktest/run_program.h"
#include "tvktest/save_targets.h"
#include "tvktest/temp_dir.h"

namespace {

using tvktest::SaveTarget;
using tvktest::SaveTargetCase;
using tvktest::SaveTargetPlace;
using tvktest::TempDir;

const QString TinyFont = QStringLiteral(TVK_TEST_DATA_DIR "/tiny.bdf");

// For runs that are expected to end by themselves; the cases that might hang use ChildProcess with
// a time limit instead.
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

// Each case pairs a kind of save target with whether saving there succeeds and what the error
// output must contain.
class TvkfontTarget : public testing::TestWithParam<SaveTargetCase> {};

TEST_P(TvkfontTarget, WritesInPlaceOrFailsSayingWhyAndNeverReplacesIt) {
    const SaveTargetCase& c = GetParam();
    TempDir dir;
    // Made first, with a plain file as the target, so that there are known good bytes to compare
    // with.
    const std::string table = TinyTable(dir);
    SaveTargetPlace place(dir, c.target);
    // Some targets cannot be set up on every system; the place then gives the reason, and the case
    // is skipped rather than failed.
    if (!place.Skip().empty()) GTEST_SKIP() << place.Skip();

    const QStringList arguments{TinyFont, QStringLiteral("-o"), Q(place.Argument())};
    // Words of a command that tvkfont has to be started under for this target; empty when it can
    // be started directly.
    QStringList runner;
    for (const std::string& word : place.Runner()) runner << Q(word);
    // With a runner, its first word is the program, and its other words come before the path of
    // tvkfont and the arguments proper. A runner of "a b" would thus run "a b tvkfont FONT -o
    // TARGET".
    const auto run =
        runner.isEmpty()
            ? RunTvkfont(arguments)
            : tvktest::RunProgram(runner.front(), runner.mid(1)
                                                      << QStringLiteral(TVKFONT_PATH) << arguments);

    EXPECT_EQ(run.exitCode, c.saved ? 0 : 1) << run.errorOutput.toStdString();
    EXPECT_TRUE(run.errorOutput.contains(QString::fromUtf8(c.says)))
        << run.errorOutput.toStdString();
    // Checked for successes and failures alike: saving through a temporary file and a rename would
    // put a regular file where the device, FIFO or folder was.
    EXPECT_TRUE(place.Unchanged());
    // Only these two targets hand the bytes on to someone who can compare them. For standard
    // output they are in the captured output of the run, so that is passed along.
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
                    SaveTargetCase{"StandardOutputIsDevFull", SaveTarget::FullStandardOutput, false,
                                   "no space left"},
                    SaveTargetCase{"Folder", SaveTarget::Folder, false, "folder"},
                    SaveTargetCase{"FullDisk", SaveTarget::FullDisk, false, "no space left"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TvkfontInput, TooLargeInputEndsWithAMessage) {
    TempDir dir;
    const auto large = dir.Write("large.bdf", "STARTFONT 2.1\n");
    // Stretches the file to one byte over 4 MiB, filling it with zero bytes. The valid first line
    // stays, so the refusal has to be about the size.
    std::filesystem::resize_file(large, 4 * 1024 * 1024 + 1);
    const auto run =
        RunTvkfont({Q(large.string()), QStringLiteral("-o"), Q((dir / "out.tvk").string())});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errorOutput.contains(QStringLiteral("too large")))
        << run.errorOutput.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir / "out.tvk"));
}

// The arguments are fixed before any test runs, when the temporary folder does not exist yet,
// hence the placeholder.
struct NotAFileCase {
    const char* name;
    std::vector<std::string> arguments;  // "DIR" stands for the test's folder
};

void PrintTo(const NotAFileCase& c, std::ostream* out) {
    *out << c.name;
}

class NotAFile : public testing::TestWithParam<NotAFileCase> {};

// A FIFO that no program writes to would hold open() for ever; a device such as /dev/zero or a
// folder is no font either. Each is refused at once, and nothing is written.
TEST_P(NotAFile, InputIsRefusedAtOnce) {
    TempDir dir;
    // All three inputs are made for every case, though each case uses at most one. Nothing ever
    // opens the other end of the FIFOs.
    ASSERT_EQ(mkfifo((dir / "fifo.bdf").c_str(), 0666), 0);
    ASSERT_EQ(mkfifo((dir / "fifo.tvk").c_str(), 0666), 0);
    std::filesystem::create_directory(dir / "folder.bdf");
    std::vector<std::string> command{TVKFONT_PATH};
    for (const std::string& argument : GetParam().arguments) {
        // "DIR/fifo.bdf" loses its first four characters and becomes fifo.bdf in the temporary
        // folder; "-o" and "/dev/zero" pass unchanged.
        command.push_back(argument.starts_with("DIR/") ? (dir / argument.substr(4)).string()
                                                       : argument);
    }

    tvktest::ChildProcess run(command);
    // The time limit turns a program stuck in open() or in endless reading into a failure instead
    // of a hung test run.
    const std::optional<int> exitCode = run.RunToEnd(std::chrono::seconds(10));
    // An optional without a value never equals 1, so running out of time fails here just as a
    // wrong exit code does.
    EXPECT_EQ(exitCode, 1) << "still waiting after 10 s, or ended otherwise";
    EXPECT_NE(run.Errors().find("not a regular file"), std::string::npos) << run.Errors();
    EXPECT_FALSE(std::filesystem::exists(dir / "out.tvk"));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NotAFile,
    testing::Values(NotAFileCase{"FifoFont", {"DIR/fifo.bdf", "-o", "DIR/out.tvk"}},
                    NotAFileCase{"FifoPreview", {"--preview", "DIR/fifo.tvk"}},
                    NotAFileCase{"DevZero", {"/dev/zero", "-o", "DIR/out.tvk"}},
                    NotAFileCase{"Folder", {"DIR/folder.bdf", "-o", "DIR/out.tvk"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TvkfontInput, MalformedFontsAreRefusedNamingTheLine) {
    TempDir dir;
    const auto out = dir / "out.tvk";
    // Takes whatever is in the folder, so a new malformed fixture is covered here without being
    // listed. All runs share one output path, which works because none of them may create it.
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
    // First an empty input name, then an empty output name, each with the other argument valid, so
    // that only the empty one can be to blame.
    for (const QStringList& arguments :
         {QStringList{QStringLiteral(""), QStringLiteral("-o"), Q((dir / "out.tvk").string())},
          QStringList{TinyFont, QStringLiteral("-o"), QStringLiteral("")}}) {
        const auto run = RunTvkfont(arguments);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errorOutput.contains(QStringLiteral("no ")))
            << run.errorOutput.toStdString();
        // Qt's own warnings begin with the name of the class that raised them. Neither may reach
        // the user, so an empty name has to be caught before Qt is asked to open it.
        EXPECT_FALSE(run.errorOutput.contains(QStringLiteral("QSaveFile")))
            << run.errorOutput.toStdString();
        EXPECT_FALSE(run.errorOutput.contains(QStringLiteral("QFSFileEngine")))
            << run.errorOutput.toStdString();
    }
}

}  // namespace
