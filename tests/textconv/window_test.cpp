// The converter's window on the offscreen platform: its controls, typing and opening into the
// memo, and what the Create button writes.

#include <sys/stat.h>

#include <QFileDialog>
#include <QFontInfo>
#include <QScrollBar>
#include <QtTest>

#include "converter_window.h"
#include "tvk/files.h"
#include "window_fixture.h"

using textconvtest::Glyphs;
using textconvtest::Hex;
using Window = textconvtest::WindowFixture;

namespace {

// Types `text` into `widget` key by key; QTest::keyClicks takes only ASCII.
void Type(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        // The key code is the upper-case character's Unicode value, which is how Qt numbers its
        // letter keys (Key_A is 65). The memo inserts the text argument instead, so the case of
        // `text` is kept.
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(character.toUpper().unicode()),
                            QString(character), Qt::NoModifier);
    }
}

}  // namespace

// Qt Test runs the private slots as tests, and the slot ending in _data fills the table for the
// one named like it. Each test builds its own Window, so folder, glyph table and collected
// messages do not carry over.
class ConverterWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void hasTheNamedControlsAndDialogs();
    void typedLinesBecomeGlyphsEachThenALineFeed();
    void emptyMemoWritesAnEmptyPicture();
    void cancelledSaveWritesNothing();
    void replacedCharactersAreCountedAfterTheSave();
    void missingGlyphTableIsReportedAndTheWindowGoesOnDark();
    void darkPictureIsWrittenOnlyWhenTheUserAgrees_data();
    void darkPictureIsWrittenOnlyWhenTheUserAgrees();
    void openReplacesTheMemoWithTheFilesLines();
    void unreadableFileIsReportedAndTheMemoKept();
    void cancelledOpenKeepsTheMemo();
    void aGlyphTableOrTextThatIsAFifoIsRefusedAtOnce();
};

void ConverterWindowTest::hasTheNamedControlsAndDialogs() {
    Window rig;
    tvktext::TForm1& window = rig.OpenWindow();
    QCOMPARE(window.objectName(), QStringLiteral("Form1"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Создание текста для Tarvik"));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(window.minimumSize(), QSize(409, 417));
    QCOMPARE(window.maximumSize(), QSize(409, 417));

    QCOMPARE(rig.Memo().toPlainText(), QStringLiteral("Tarvik"));
    QVERIFY(QFontInfo(rig.Memo().font()).fixedPitch());
    QCOMPARE(rig.Memo().lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(rig.Memo().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(rig.Memo().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("BOpen"))->text(),
             QStringLiteral("Открыть"));
    QCOMPARE(window.findChild<QPushButton*>(QStringLiteral("BGenerate"))->text(),
             QStringLiteral("Создать"));

    const auto* open = window.findChild<QFileDialog*>(QStringLiteral("OD"));
    const auto* save = window.findChild<QFileDialog*>(QStringLiteral("SD"));
    // QVERIFY leaves the test when it fails, so the dialogs are dereferenced below only if both
    // were found.
    QVERIFY(open && save);
    QCOMPARE(open->acceptMode(), QFileDialog::AcceptOpen);
    QCOMPARE(open->nameFilters().size(), 2);
    QCOMPARE(open->defaultSuffix(), QStringLiteral("txt"));
    QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
    QCOMPARE(save->nameFilters(), QStringList{QStringLiteral("Tarvik image (*.tvk)")});
    // value(0) gives an empty string when no file is selected, so a missing suggestion fails the
    // check instead of indexing past the list.
    QVERIFY(save->selectedFiles().value(0).endsWith(QStringLiteral("/text.tvk")));
    QVERIFY(rig.errors.isEmpty());
}

void ConverterWindowTest::typedLinesBecomeGlyphsEachThenALineFeed() {
    Window rig;
    rig.OpenWindow();
    // The memo starts with the text "Tarvik", which would otherwise come first in the picture.
    rig.Memo().clear();
    Type(&rig.Memo(), QStringLiteral("A"));
    QTest::keyClick(&rig.Memo(), Qt::Key_Return);
    Type(&rig.Memo(), QStringLiteral("Б"));
    QTest::keyClick(&rig.Memo(), Qt::Key_Return, Qt::ShiftModifier);  // a break inside a paragraph
    Type(&rig.Memo(), QStringLiteral("C"));
    rig.Generate(rig.dir / "out.tvk");

    // The codes are Windows-1251, where "Б" is 193. The Shift+Return break gives the same 10 as a
    // plain Return, and "C" gets its 10 although no Return was typed after it.
    QCOMPARE(Hex(tvk::ReadPictureFile(rig.dir / "out.tvk")),
             Hex(Glyphs(rig.table, {65, 10, 193, 10, 67, 10})));
    QVERIFY(rig.errors.isEmpty());
    QVERIFY(rig.messages.isEmpty());
}

void ConverterWindowTest::emptyMemoWritesAnEmptyPicture() {
    Window rig;
    rig.OpenWindow();
    rig.Memo().clear();
    rig.Generate(rig.dir / "out.tvk");
    // No text gives no columns at all, not the six of a lone line feed. A file that was not
    // written would read as "none" and so differ from an empty picture.
    QCOMPARE(Hex(tvk::ReadPictureFile(rig.dir / "out.tvk")), Hex(tvk::ColumnImage{}));
}

void ConverterWindowTest::cancelledSaveWritesNothing() {
    Window rig;
    rig.OpenWindow();
    // Comparing the whole folder also catches a leftover under another name, such as a temporary
    // file.
    const auto before = textconvtest::FolderContents(rig.dir.path());
    // An empty path is the answer that stands for a cancelled dialog.
    rig.Generate("");
    QCOMPARE(textconvtest::FolderContents(rig.dir.path()), before);
    QVERIFY(rig.errors.isEmpty());
}

void ConverterWindowTest::replacedCharactersAreCountedAfterTheSave() {
    Window rig;
    rig.OpenWindow();
    rig.Memo().setPlainText(QString::fromUtf8("A😀中"));
    rig.Generate(rig.dir / "out.tvk");
    // The emoji takes two UTF-16 units in a QString but must give a single "?" (63), so four
    // glyphs are expected: "A", two question marks and the line feed.
    QCOMPARE(Hex(tvk::ReadPictureFile(rig.dir / "out.tvk")),
             Hex(Glyphs(rig.table, {65, 63, 63, 10})));
    QCOMPARE(rig.messages.size(), 1);
    // The message counts characters, not UTF-16 units, which would make it 3.
    QVERIFY2(rig.messages.front().contains(QStringLiteral("2")), qPrintable(rig.messages.front()));
}

void ConverterWindowTest::missingGlyphTableIsReportedAndTheWindowGoesOnDark() {
    Window rig;
    // The table has to go before OpenWindow, because the window loads it while being created.
    std::filesystem::remove(rig.dir / tvk::GlyphTableFileName);
    rig.OpenWindow();
    QCOMPARE(rig.errors, QStringList{QStringLiteral("Невозможно открыть chartable.tvk")});

    rig.Memo().setPlainText(QStringLiteral("AB"));
    rig.Generate(rig.dir / "out.tvk");
    // "A", "B" and the closing line feed are 3 glyphs of 6 columns, so 18 dark columns. The file
    // is written because the fixture answers yes to questions by default.
    QCOMPARE(Hex(tvk::ReadPictureFile(rig.dir / "out.tvk")), Hex(tvk::ColumnImage(18, 0)));
}

// Without a glyph table every picture is dark, so the user is asked before one is written.
void ConverterWindowTest::darkPictureIsWrittenOnlyWhenTheUserAgrees_data() {
    QTest::addColumn<bool>("tableThere");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");
    QTest::newRow("no table, the user agrees") << false << true << true << true;
    QTest::newRow("no table, the user declines") << false << false << true << false;
    // The answer here is no, yet the picture is written: with a table loaded, the answer must play
    // no part.
    QTest::newRow("a table: not asked") << true << false << false << true;
}

void ConverterWindowTest::darkPictureIsWrittenOnlyWhenTheUserAgrees() {
    QFETCH(bool, tableThere);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, written);
    const QString question = QStringLiteral(
        "Таблица символов не загружена: картинка будет пустой. Всё равно сохранить?");
    Window rig;
    if (!tableThere) std::filesystem::remove(rig.dir / tvk::GlyphTableFileName);
    rig.confirmAnswer = answer;
    rig.OpenWindow();
    rig.Memo().setPlainText(QStringLiteral("AB"));
    rig.Generate(rig.dir / "out.tvk");
    // Comparing the whole list shows that the question came exactly once, or not at all.
    QCOMPARE(rig.questions, asked ? QStringList{question} : QStringList());
    QCOMPARE(std::filesystem::exists(rig.dir / "out.tvk"), written);
}

void ConverterWindowTest::openReplacesTheMemoWithTheFilesLines() {
    Window rig;
    rig.OpenWindow();
    // CF opens a two-byte UTF-8 sequence, but F0 cannot continue it, so the bytes are not valid
    // UTF-8 and are read as Windows-1251.
    rig.OpenFile(rig.dir.Write("in.txt", "\xCF\xF0\xE8\r\nB\r\n"));  // Windows-1251, CRLF
    rig.Generate(rig.dir / "out.tvk");
    // Each CR LF becomes one line feed, and the last one adds no empty line after "B".
    QCOMPARE(Hex(tvk::ReadPictureFile(rig.dir / "out.tvk")),
             Hex(Glyphs(rig.table, {207, 240, 232, 10, 66, 10})));
}

void ConverterWindowTest::unreadableFileIsReportedAndTheMemoKept() {
    Window rig;
    rig.OpenWindow();
    rig.OpenFile(rig.dir / "missing.txt");
    QCOMPARE(rig.errors.size(), 1);
    QVERIFY(rig.errors.front().contains(QStringLiteral("missing.txt")));
    QCOMPARE(rig.Memo().toPlainText(), QStringLiteral("Tarvik"));
}

void ConverterWindowTest::cancelledOpenKeepsTheMemo() {
    Window rig;
    rig.OpenWindow();
    rig.OpenFile("");
    QCOMPARE(rig.Memo().toPlainText(), QStringLiteral("Tarvik"));
    QVERIFY(rig.errors.isEmpty());
}

// A FIFO would hold the window up before it appears, waiting for a writer.
void ConverterWindowTest::aGlyphTableOrTextThatIsAFifoIsRefusedAtOnce() {
    Window rig;
    std::filesystem::remove(rig.dir / tvk::GlyphTableFileName);
    // mkfifo fails on a name that exists, hence the removal of the fixture's table first.
    QCOMPARE(mkfifo((rig.dir / tvk::GlyphTableFileName).c_str(), 0666), 0);
    QCOMPARE(mkfifo((rig.dir / "in.fifo").c_str(), 0666), 0);
    // Nothing opens either FIFO for writing, so an ordinary blocking open would hang the test here
    // rather than fail it.
    rig.OpenWindow();
    rig.OpenFile(rig.dir / "in.fifo");

    // The errors come in the order of the steps: the glyph table while the window is created, then
    // the text.
    QCOMPARE(rig.errors.size(), 2);
    QCOMPARE(rig.errors[0], QStringLiteral("Невозможно открыть chartable.tvk: это не обычный файл "
                                           "(папка, устройство или канал)"));
    QVERIFY2(rig.errors[1].contains(QStringLiteral("не обычный файл")), qPrintable(rig.errors[1]));
    QCOMPARE(rig.Memo().toPlainText(), QStringLiteral("Tarvik"));
}

// QTEST_MAIN supplies a main function that creates the application object widgets need. The moc
// file is included after it because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ConverterWindowTest)
#include "window_test.moc"
