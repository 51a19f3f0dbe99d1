// The window and the command line side by side: same text, same picture; same failures, same
// care for the output file.

#include <unistd.h>

#include <QtTest>
#include <string>

#include "tvk/files.h"
#include "tvktest/save_targets.h"
#include "window_fixture.h"

using namespace std::string_literals;
using textconvtest::FolderContents;
using textconvtest::Hex;
using textconvtest::RunTvktext;
using textconvtest::ToQString;
using tvktest::SaveTarget;
using tvktest::SaveTargetCase;
using tvktest::SaveTargetPlace;
using Rig = textconvtest::WindowFixture;

namespace {

// The 256 byte values in order. From 0x80 on they are continuation bytes with no lead byte before
// them, which UTF-8 does not allow, so the text can only be read as Windows-1251. The counter is
// an int because an 8-bit one would wrap before it reached 256.
std::string EveryByte() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
}

// Where the output goes, relative to the test folder, and what is made there first.
struct OutputCase {
    const char* name;
    // The command line is given this name as it stands and runs in the test folder; the window is
    // given the same name joined to that folder.
    const char* output;
    const char* folderToMake;  // nullptr for none
    // Takes effect only together with folderToMake.
    bool readOnlyFolder;       // the made folder loses its write permission
};

const OutputCase OutputCases[] = {
    {"folder_missing", "no-such-folder/out.tvk", nullptr, false},
    {"output_is_a_folder", "folder", "folder", false},
    {"read_only_folder", "folder/out.tvk", "folder", true},
};

// Anything but a plain file or a new one: written in place, or the failure said, never replaced.
const SaveTargetCase SaveTargetCases[] = {
    {"null_device", SaveTarget::NullDevice, true, ""},
    {"full_device", SaveTarget::FullDevice, false, "не осталось места", "no space left"},
    {"fifo_with_a_reader", SaveTarget::FifoWithReader, true, ""},
    {"standard_output", SaveTarget::StandardOutput, true, ""},
    {"standard_output_is_dev_full", SaveTarget::FullStandardOutput, false, "не осталось места",
     "no space left"},
    {"folder", SaveTarget::Folder, false, "папка", "a folder"},
    {"full_disk", SaveTarget::FullDisk, false, "не осталось места", "no space left"},
};

// Makes what `c` asks for in the rig's folder, and in.txt; false when the case cannot hold here.
bool PrepareOutput(Rig& rig, const OutputCase& c) {
    // Root is not held back by permission bits, so the write would succeed and the case would
    // prove nothing.
    if (c.readOnlyFolder && geteuid() == 0) return false;
    if (c.folderToMake) {
        std::filesystem::create_directory(rig.dir / c.folderToMake);
        if (c.readOnlyFolder) {
            // Only the owner's write bit is taken away. Without perm_options::remove the call
            // would replace the whole mode, and the folder could no longer be listed by
            // ExpectNothingLeftBehind.
            std::filesystem::permissions(rig.dir / c.folderToMake,
                                         std::filesystem::perms::owner_write,
                                         std::filesystem::perm_options::remove);
        }
    }
    // Written before the caller lists the folder, so it is part of the "before" list. Only the
    // command line reads it; the window saves its default memo text.
    rig.dir.Write("in.txt", "AB");
    return true;
}

// The default memo text, "Tarvik", as a picture and as the bytes that carry it.
QByteArray ExpectedTarvik(const Rig& rig) {
    // Seven codes of six columns each, 42 in all. The 10 is the line feed that ends the last line
    // even though the text itself has none. 'T' is code 84, so the picture starts with table bytes
    // 498 to 503.
    return Hex(textconvtest::Glyphs(rig.table, {'T', 'a', 'r', 'v', 'i', 'k', 10}));
}
// Turns delivered bytes into a picture first, so that both sides of a comparison are printed by
// the same Hex.
QByteArray HexOfBytes(const std::string& bytes) {
    return Hex(tvk::ColumnImage(bytes.begin(), bytes.end()));
}

}  // namespace

// The macro specialises a Qt template, so it has to stand at global scope, outside the unnamed
// namespace, and ahead of the addColumn and QFETCH calls that need the type.
Q_DECLARE_METATYPE(OutputCase)
Q_DECLARE_METATYPE(tvktest::SaveTargetCase)

class FrontEndTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test finds the rows of a test by its name with _data added, so the two must be renamed
    // together. The tests that share a table each have a slot of their own that forwards to it.
    void windowAndCommandLineWriteTheSamePicture_data();
    void windowAndCommandLineWriteTheSamePicture();
    void windowReportsAnUnwritableOutputAndLeavesNoFile_data() { OutputTable(); }
    void windowReportsAnUnwritableOutputAndLeavesNoFile();
    void commandLineReportsAnUnwritableOutputAndLeavesNoFile_data() { OutputTable(); }
    void commandLineReportsAnUnwritableOutputAndLeavesNoFile();
    void windowWritesInPlaceOrSaysWhy_data() { SaveTargetTable(); }
    void windowWritesInPlaceOrSaysWhy();
    void commandLineWritesInPlaceOrSaysWhy_data() { SaveTargetTable(); }
    void commandLineWritesInPlaceOrSaysWhy();

  private:
    // These helpers stay out of the slots section, because Qt Test would run a private slot
    // without arguments as a test.
    static void OutputTable();
    static void SaveTargetTable();
    static void ExpectNothingLeftBehind(const Rig& rig, const OutputCase& c,
                                        const QStringList& before);
};

void FrontEndTest::windowAndCommandLineWriteTheSamePicture_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("utf8_cyrillic_no_break_space_tab") << QByteArray("При\u00A0вет\tA\n");
    // The literal is split because a hex escape takes in every hex digit after it: "\xBFA" would
    // be read as one escape.
    QTest::newRow("utf8_bom_and_emoji") << QByteArray(
        "\xEF\xBB\xBF"
        "A😀B");
    QTest::newRow("line_and_paragraph_separators") << QByteArray("A\u2028B\u2029C");
    QTest::newRow("cp1251_every_byte") << QByteArray::fromStdString(EveryByte());
    // Three line ends make one line with text and two empty ones.
    QTest::newRow("crlf_and_empty_lines") << QByteArray("A\r\n\r\n\r\n");
    QTest::newRow("cr_only") << QByteArray("A\rB\r");
    // The s suffix keeps all three bytes; a plain literal would end at the zero.
    QTest::newRow("code_zero") << QByteArray::fromStdString("A\0B"s);
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("one_break") << QByteArray("\n");
}

void FrontEndTest::windowAndCommandLineWriteTheSamePicture() {
    QFETCH(QByteArray, bytes);
    Rig rig;
    const auto input = rig.dir.Write("in.txt", bytes.toStdString());
    rig.OpenWindow();
    rig.OpenFile(input);
    rig.Generate(rig.dir / "window.tvk");

    // The program runs in the rig's folder, where the fixture put the glyph table, so both front
    // ends draw with the same glyphs and the relative names resolve there.
    const auto run = RunTvktext(
        {QStringLiteral("in.txt"), QStringLiteral("-o"), QStringLiteral("command-line.tvk")},
        rig.dir.path());
    QVERIFY2(run.exitCode == 0, qPrintable(textconvtest::Said(run)));

    const auto fromWindow = tvk::ReadPictureFile(rig.dir / "window.tvk");
    // Must come before the comparison: if both pictures were absent, Hex would give "none" twice
    // and the two would compare equal.
    QVERIFY(fromWindow);
    QCOMPARE(Hex(tvk::ReadPictureFile(rig.dir / "command-line.tvk")), Hex(fromWindow));
    // Both tell of replaced characters, or neither does.
    QVERIFY2(rig.messages.size() == (run.errorOutput.isEmpty() ? 0 : 1),
             qPrintable(rig.messages.join(u'\n') + QStringLiteral(" / ") + run.errorOutput));
    QVERIFY(rig.errors.isEmpty());
}

void FrontEndTest::OutputTable() {
    QTest::addColumn<OutputCase>("c");
    for (const OutputCase& c : OutputCases) QTest::newRow(c.name) << c;
}

void FrontEndTest::ExpectNothingLeftBehind(const Rig& rig, const OutputCase& c,
                                           const QStringList& before) {
    // Comparing all the names catches a leftover temporary file whatever it is called, and a
    // missing output folder that was created on the way.
    QCOMPARE(FolderContents(rig.dir.path()), before);
    // The listing above does not go into subfolders, so the made folder is checked separately. A
    // failed QCOMPARE returns only from this helper, which is why callers leave it until last.
    if (c.folderToMake) {
        QCOMPARE(FolderContents(rig.dir / c.folderToMake), QStringList());
    }
}

void FrontEndTest::windowReportsAnUnwritableOutputAndLeavesNoFile() {
    QFETCH(OutputCase, c);
    Rig rig;
    if (!PrepareOutput(rig, c)) QSKIP("root writes anywhere");
    rig.OpenWindow();
    // Listed after the window is open, so that only what saving does can make a difference.
    const auto before = FolderContents(rig.dir.path());
    rig.Generate(rig.dir / c.output);
    QCOMPARE(rig.errors.size(), 1);
    // The window must name the full path it was given, while the command line is expected to
    // repeat the relative name it was called with.
    QVERIFY2(rig.errors.front().contains(ToQString(rig.dir / c.output)),
             qPrintable(rig.errors.front()));
    QVERIFY(rig.messages.isEmpty());
    ExpectNothingLeftBehind(rig, c, before);
}

void FrontEndTest::commandLineReportsAnUnwritableOutputAndLeavesNoFile() {
    QFETCH(OutputCase, c);
    Rig rig;
    if (!PrepareOutput(rig, c)) QSKIP("root writes anywhere");
    const auto before = FolderContents(rig.dir.path());
    const QString output = QString::fromUtf8(c.output);
    const auto run =
        RunTvktext({QStringLiteral("in.txt"), QStringLiteral("-o"), output}, rig.dir.path());
    QVERIFY2(run.exitCode != 0, qPrintable(textconvtest::Said(run)));
    QVERIFY2(run.errorOutput.contains(output), qPrintable(run.errorOutput));
    ExpectNothingLeftBehind(rig, c, before);
}

void FrontEndTest::SaveTargetTable() {
    QTest::addColumn<SaveTargetCase>("c");
    for (const SaveTargetCase& c : SaveTargetCases) QTest::newRow(c.name) << c;
}

void FrontEndTest::windowWritesInPlaceOrSaysWhy() {
    QFETCH(SaveTargetCase, c);
    // These rows are in the shared table for the command line's sake; the window is given only a
    // path to save to.
    if (c.target == SaveTarget::StandardOutput || c.target == SaveTarget::FullStandardOutput) {
        QSKIP("the window has no standard output");
    }
    Rig rig;
    rig.dir.Write("in.txt", "Tarvik");
    SaveTargetPlace place(rig.dir, c.target);
    // A non-empty answer is the reason why this target cannot be set up here.
    if (!place.Skip().empty()) QSKIP(place.Skip().c_str());
    rig.OpenWindow();

    rig.Generate(place.Argument());

    QCOMPARE(rig.errors.size(), c.saved ? 0 : 1);
    // Joining the errors works for an empty list too, where front() would not be allowed.
    QVERIFY2(rig.errors.join(QString()).contains(QString::fromUtf8(c.says)),
             qPrintable(rig.errors.join(QString())));
    QVERIFY(place.Unchanged());
    // A FIFO keeps no file to read back, so what its reader received is compared instead. The memo
    // still holds its default text, hence the "Tarvik" picture.
    if (c.target == SaveTarget::FifoWithReader) {
        QCOMPARE(HexOfBytes(place.Delivered({})), ExpectedTarvik(rig));
    }
}

void FrontEndTest::commandLineWritesInPlaceOrSaysWhy() {
    QFETCH(SaveTargetCase, c);
    Rig rig;
    rig.dir.Write("in.txt", "Tarvik");
    SaveTargetPlace place(rig.dir, c.target);
    if (!place.Skip().empty()) QSKIP(place.Skip().c_str());

    const QStringList arguments{QStringLiteral("in.txt"), QStringLiteral("-o"),
                                ToQString(place.Argument())};
    QStringList runner;
    // Some targets need the program started through another command. With no words tvktext runs
    // directly; otherwise the first word is the program to start, and the remaining words, the
    // path of tvktext and its own arguments follow in that order.
    for (const std::string& word : place.Runner()) runner << QString::fromStdString(word);
    const auto run =
        runner.isEmpty()
            ? RunTvktext(arguments, rig.dir.path())
            : tvktest::RunProgram(runner.front(),
                                  runner.mid(1) << QStringLiteral(TVKTEXT_PROGRAM) << arguments,
                                  ToQString(rig.dir.path()));

    // Stricter than the unwritable-output test, which takes any non-zero code: here a failed save
    // must end with exactly 1.
    QVERIFY2(run.exitCode == (c.saved ? 0 : 1), qPrintable(textconvtest::Said(run)));
    // The two front ends word the same failure differently: for a full device the window says "не
    // осталось места" and the program "no space left". Rows without a separate command-line
    // wording fall back on `says`.
    QVERIFY2(run.errorOutput.contains(
                 QString::fromUtf8(c.saysOnCommandLine ? c.saysOnCommandLine : c.says)),
             qPrintable(run.errorOutput));
    QVERIFY(place.Unchanged());
    // Standard output is compared here as well, since the run captured it; Delivered gets that
    // capture for the targets that need it.
    if (c.target == SaveTarget::FifoWithReader || c.target == SaveTarget::StandardOutput) {
        QCOMPARE(HexOfBytes(place.Delivered(run.output.toStdString())), ExpectedTarvik(rig));
    }
}

QTEST_MAIN(FrontEndTest)
#include "front_end_test.moc"
