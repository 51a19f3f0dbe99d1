/*
 * Runs the built tvktext as a child process in a temporary folder and judges it from outside, by
 * its exit code, its standard error and the picture file it leaves. The fixture puts a glyph table
 * in that folder, and the expected pictures are built from the same table, so both sides must
 * agree on it. The refusal cases set up their own folder instead, because one of them needs the
 * table to be absent. The memory test first measures a waiting tvktext through a FIFO and then
 * derives its limit from that size.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "textconv_gtest.h"
#include "tvktest/child_process.h"
#include "tvktest/data_folders.h"

namespace {

using textconvtest::DistinctTable;
using textconvtest::Glyphs;
using textconvtest::RunTvktext;
using tvktest::TempDir;

class CommandLine : public testing::Test {
  protected:
    // The members are initialised before this body runs, so both the folder and the table exist by
    // the time the table is written.
    CommandLine() { textconvtest::WriteGlyphTable(dir, table); }

    TempDir dir;
    tvk::GlyphTable table = DistinctTable();
};

TEST_F(CommandLine, ConvertsAFile) {
    dir.Write("in.txt", "AB\nЖ\n");
    const auto run = RunTvktext({"in.txt", "-o", "out.tvk"}, dir.path());
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(run.errorOutput.isEmpty()) << run.errorOutput.toStdString();
    // Codes follow Windows-1251, where Ж is 0xC6, so 198; each line feed in the input shows up as
    // code 10.
    EXPECT_EQ(tvk::ReadPictureFile(dir / "out.tvk"), Glyphs(table, {65, 66, 10, 198, 10}));
}

TEST_F(CommandLine, ReadsStandardInputForADash) {
    const auto run = RunTvktext({"-", "--output", "out.tvk"}, dir.path(), "AB");
    EXPECT_EQ(run.exitCode, 0);
    // The input has no line break, yet the picture still ends with code 10, as every line is
    // closed.
    EXPECT_EQ(tvk::ReadPictureFile(dir / "out.tvk"), Glyphs(table, {65, 66, 10}));
}

TEST_F(CommandLine, ReplacedCharactersAreCountedOnStandardError) {
    const auto run = RunTvktext({"-", "-o", "out.tvk"}, dir.path(), "A😀B中\n中");
    EXPECT_EQ(run.exitCode, 0);
    // Three characters have no code and each turns into a question mark, 63. The emoji takes two
    // UTF-16 units but must still give one 63, not two.
    EXPECT_EQ(tvk::ReadPictureFile(dir / "out.tvk"), Glyphs(table, {65, 63, 66, 63, 10, 63, 10}));
    // One line feed means one message for the whole run, not one per character; the 3 looked for
    // next is the total over both lines.
    EXPECT_EQ(run.errorOutput.count(u'\n'), 1) << run.errorOutput.toStdString();
    EXPECT_TRUE(run.errorOutput.contains(QStringLiteral("3"))) << run.errorOutput.toStdString();
}

TEST_F(CommandLine, RunsWithoutADisplay) {
    dir.Write("in.txt", "AB");
    const auto run = RunTvktext({"in.txt", "-o", "out.tvk"}, dir.path(), {},
                                tvktest::EnvironmentWithoutDisplay());
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();
    EXPECT_EQ(tvk::ReadPictureFile(dir / "out.tvk"), Glyphs(table, {65, 66, 10}));
}

struct FailureCase {
    const char* name;
    bool glyphTable;
    textconvtest::Arguments arguments;
    int exitCode;
    const char* mentioned;  // what the message on standard error names
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class CommandLineFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(CommandLineFailure, ExitsNonZeroWithAMessageAndNoOutput) {
    const FailureCase& c = GetParam();
    tvktest::ScopedNoInstalledData noInstalledData;
    TempDir dir;
    if (c.glyphTable) textconvtest::WriteGlyphTable(dir, DistinctTable());
    dir.Write("in.txt", "AB");
    std::filesystem::create_directory(dir / "folder");

    // The built tvktext finds the table the build lays out beside it (build/share/tvk); to find
    // none, a copy runs from a folder with nothing beside it.
    std::filesystem::path program = TVKTEXT_PROGRAM;
    if (!c.glyphTable) {
        std::filesystem::create_directory(dir / "bin");
        std::filesystem::copy_file(program, dir / "bin" / "tvktext");
        program = dir / "bin" / "tvktext";
    }
    // RunProgram is called directly because the program's path varies here: the built one, or the
    // copy that has no table beside it.
    textconvtest::ExpectRefused(tvktest::RunProgram(textconvtest::ToQString(program), c.arguments,
                                                    textconvtest::ToQString(dir.path())),
                                c.exitCode, c.mentioned, dir);
}

// Exit code 1 goes with a file or table that cannot be used, and the message names it. Exit code 2
// goes with a wrong argument list: no output, a second input or an unknown option.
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

TEST_F(CommandLine, NoNamesGetAPlainMessageNotQtsWarning) {
    dir.Write("in.txt", "AB");
    for (const QStringList& arguments : {textconvtest::Arguments{"", "-o", "out.tvk"},
                                         textconvtest::Arguments{"in.txt", "-o", ""}}) {
        const auto run = RunTvktext(arguments, dir.path());
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.errorOutput.contains(QStringLiteral("no file name given")))
            << run.errorOutput.toStdString();
        // Qt's own warnings carry the name of the class that prints them, so either name here
        // would show that the empty name had got as far as Qt's file classes.
        EXPECT_FALSE(run.errorOutput.contains(QStringLiteral("QSaveFile")));
        EXPECT_FALSE(run.errorOutput.contains(QStringLiteral("QFSFileEngine")));
    }
}

TEST_F(CommandLine, EndlessInputEndsWithAMessage) {
    // This device never reports an end of file, so the program can only finish by stopping at a
    // limit of its own.
    const auto run = RunTvktext({"/dev/zero", "-o", "out.tvk"}, dir.path());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errorOutput.contains(QStringLiteral("too large")))
        << run.errorOutput.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir / "out.tvk"));
}

TEST_F(CommandLine, ReadsAFifoWithAWriter) {
    const auto fifo = dir / "in.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    // Opening a FIFO for writing blocks until a reader opens it, so the writer needs its own
    // thread, or the program would never be started. The temporary stream closes at the end of the
    // statement, which gives the program its end of file.
    std::thread writer([&] { std::ofstream(fifo) << "AB"; });
    const auto run = RunTvktext({"in.fifo", "-o", "out.tvk"}, dir.path());
    writer.join();
    EXPECT_EQ(run.exitCode, 0) << run.errorOutput.toStdString();
    EXPECT_EQ(tvk::ReadPictureFile(dir / "out.tvk"), Glyphs(table, {65, 66, 10}));
}

// The size of tvktext's address space once it is up, waiting to read its input: it is started
// on a FIFO and measured once it has opened it.
std::optional<long> StartedSizeKiB(const TempDir& dir) {
    const auto fifo = dir / "wait.fifo";
    if (mkfifo(fifo.c_str(), 0666) != 0) return std::nullopt;
    tvktest::ChildOptions inTheFolder;
    inTheFolder.folder = dir.path().string();
    tvktest::ChildProcess process({TVKTEXT_PROGRAM, "wait.fifo", "-o", "wait.tvk"}, inTheFolder);
    if (!process.Started()) return std::nullopt;
    int writeEnd = -1;
    // Also stops when the child has ended, since then no reader will ever come and the open would
    // fail forever.
    while (writeEnd < 0 && !process.Wait(std::chrono::milliseconds(0))) {
        writeEnd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // fails until the reader is there
        if (writeEnd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::optional<long> size;
    std::ifstream status("/proc/" + std::to_string(process.Pid()) + "/status");
    for (std::string line; std::getline(status, line);) {
        // Seven characters are the length of the label; stol skips the blanks after it and stops
        // at the unit, so "VmSize:  51200 kB" gives 51200. Without such a line the size stays
        // empty and the caller skips its test.
        if (line.rfind("VmSize:", 0) == 0) size = std::stol(line.substr(7));
    }
    // Must come before the wait: while this end is open the program sees no end of file and goes
    // on waiting for input.
    if (writeEnd >= 0) close(writeEnd);
    process.Wait(std::chrono::seconds(30));
    return size;
}

// Converted in pieces, a text larger than the memory the program may take is converted whole,
// and an endless input still ends with a message.
TEST_F(CommandLine, UnderAMemoryLimitLargeTextsConvertAndEndlessOnesEnd) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "an address-space limit cannot hold under the address sanitizer";
#endif
    const std::optional<long> started = StartedSizeKiB(dir);
    if (!started) GTEST_SKIP() << "cannot measure the program's size";
    // Both numbers are in KiB, the unit of ulimit -v. A program measured at 51200 may grow to
    // 100352, which is 48 MiB more.
    const long limit = *started + 48 * 1024;
    const auto large = dir.Write("large.txt", "");
    // More than the memory left above the program's size; code 0 throughout.
    constexpr std::uintmax_t largeBytes = 64 * 1024 * 1024;
    // Growing the empty file fills it with zero bytes. At 64 MiB it cannot fit in the 48 MiB of
    // headroom, so a program that held the whole text would fail.
    std::filesystem::resize_file(large, largeBytes);

    struct Case {
        const char* input;
        int exitCode;
    };
    for (const Case c : {Case{"large.txt", 0}, Case{"/dev/zero", 1}}) {
        // The shell sets the limit on itself and exec then replaces it with tvktext, which keeps
        // the limit and hands back its own exit code. The arguments after the script become $0,
        // the program, and $1, the input.
        const auto run = tvktest::RunProgram(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("ulimit -v %1 && exec \"$0\" \"$1\" -o out.tvk").arg(limit),
             QStringLiteral(TVKTEXT_PROGRAM), QString::fromUtf8(c.input)},
            textconvtest::ToQString(dir.path()));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.input << ": " << run.errorOutput.toStdString();
        if (c.exitCode == 0) {
            // Every character dark, then one line feed.
            EXPECT_EQ(std::filesystem::file_size(dir / "out.tvk"),
                      (largeBytes + 1) * tvk::GlyphColumns);
            // The next case checks that no output exists, so the picture of this one has to go
            // first.
            std::filesystem::remove(dir / "out.tvk");
        } else {
            EXPECT_TRUE(run.errorOutput.contains(QStringLiteral("too large")))
                << run.errorOutput.toStdString();
            EXPECT_FALSE(std::filesystem::exists(dir / "out.tvk"));
        }
    }
}

}  // namespace
