#include "converter_window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFileDialog>
#include <QFontInfo>
#include <QScrollBar>

#include "tvk/files.h"
#include "window_fixture.h"

namespace {

using textconvtest::Glyphs;
using textconvtest::ToBytes;
using textconvtest::WindowTest;

using Window = WindowTest;

// Types `text` into `widget` key by key; QTest::keyClicks takes only ASCII.
void Type(QWidget* widget, const QString& text) {
    for (const QChar character : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key(character.toUpper().unicode()),
                            QString(character), Qt::NoModifier);
    }
}

TEST_F(Window, HasTheNamedControlsAndDialogs) {
    tvktext::ConverterWindow& window = OpenWindow();
    EXPECT_EQ(window.objectName(), QStringLiteral("Form1"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Создание текста для Tarvik"));
    EXPECT_EQ(window.minimumSize(), QSize(409, 417));
    EXPECT_EQ(window.maximumSize(), QSize(409, 417));

    EXPECT_EQ(Memo().toPlainText(), QStringLiteral("Tarvik"));
    EXPECT_TRUE(QFontInfo(Memo().font()).fixedPitch());
    EXPECT_EQ(Memo().lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(Memo().horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Memo().verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("BOpen"))->text(),
              QStringLiteral("Открыть"));
    EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("BGenerate"))->text(),
              QStringLiteral("Создать"));

    const auto* open = window.findChild<QFileDialog*>(QStringLiteral("OD"));
    const auto* save = window.findChild<QFileDialog*>(QStringLiteral("SD"));
    ASSERT_TRUE(open && save);
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open->nameFilters().size(), 2);
    EXPECT_EQ(open->defaultSuffix(), QStringLiteral("txt"));
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(save->nameFilters(), QStringList{QStringLiteral("Tarvik image (*.tvk)")});
    EXPECT_TRUE(save->selectedFiles().value(0).endsWith(QStringLiteral("/text.tvk")));
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(Window, TypedLinesBecomeGlyphsEachThenALineFeed) {
    OpenWindow();
    Memo().clear();
    Type(&Memo(), QStringLiteral("A"));
    QTest::keyClick(&Memo(), Qt::Key_Return);
    Type(&Memo(), QStringLiteral("Б"));
    QTest::keyClick(&Memo(), Qt::Key_Return, Qt::ShiftModifier);  // a break inside a paragraph
    Type(&Memo(), QStringLiteral("C"));
    Generate(dir / "out.tvk");

    EXPECT_EQ(tvk::ReadPictureFile(dir / "out.tvk"), Glyphs(table, {65, 10, 193, 10, 67, 10}));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(Window, EmptyMemoWritesAnEmptyPicture) {
    OpenWindow();
    Memo().clear();
    Generate(dir / "out.tvk");
    EXPECT_EQ(tvk::ReadPictureFile(dir / "out.tvk"), tvk::ColumnImage{});
}

TEST_F(Window, CancelledSaveWritesNothing) {
    OpenWindow();
    const auto before = textconvtest::FolderContents(dir.path());
    Generate("");
    EXPECT_EQ(textconvtest::FolderContents(dir.path()), before);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(Window, ReplacedCharactersAreCountedAfterTheSave) {
    OpenWindow();
    Memo().setPlainText(QString::fromUtf8("A😀中"));
    Generate(dir / "out.tvk");
    EXPECT_EQ(tvk::ReadPictureFile(dir / "out.tvk"), Glyphs(table, {65, 63, 63, 10}));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.front().contains(QStringLiteral("2"))) << messages.front().toStdString();
}

TEST_F(Window, MissingGlyphTableIsReportedAndTheWindowGoesOnDark) {
    std::filesystem::remove(dir / tvk::GlyphTableFileName);
    OpenWindow();
    EXPECT_EQ(errors, QStringList{QStringLiteral("Невозможно открыть chartable.tvk")});

    Memo().setPlainText(QStringLiteral("AB"));
    Generate(dir / "out.tvk");
    EXPECT_EQ(tvk::ReadPictureFile(dir / "out.tvk"), tvk::ColumnImage(18, 0));
}

// Without a glyph table every picture is dark, so the user is asked before one is written.
TEST_F(Window, DarkPictureIsWrittenOnlyWhenTheUserAgrees) {
    const QString question = QStringLiteral(
        "Таблица символов не загружена: картинка будет пустой. Всё равно сохранить?");
    struct Case {
        bool tableThere;
        bool answer;
        bool asked;
        bool written;
    };
    for (const Case c : {Case{false, true, true, true}, Case{false, false, true, false},
                         Case{true, false, false, true}}) {
        SCOPED_TRACE(testing::Message() << "table " << c.tableThere << ", answer " << c.answer);
        if (c.tableThere) {
            textconvtest::WriteGlyphTable(dir, table);
        } else {
            std::filesystem::remove(dir / tvk::GlyphTableFileName);
        }
        std::filesystem::remove(dir / "out.tvk");
        questions.clear();
        confirmAnswer = c.answer;
        OpenWindow();
        Memo().setPlainText(QStringLiteral("AB"));
        Generate(dir / "out.tvk");
        EXPECT_EQ(questions, c.asked ? QStringList{question} : QStringList());
        EXPECT_EQ(std::filesystem::exists(dir / "out.tvk"), c.written);
    }
}

TEST_F(Window, OpenReplacesTheMemoWithTheFilesLines) {
    OpenWindow();
    OpenFile(dir.Write("in.txt", "\xCF\xF0\xE8\r\nB\r\n"));  // Windows-1251, CRLF
    Generate(dir / "out.tvk");
    EXPECT_EQ(tvk::ReadPictureFile(dir / "out.tvk"), Glyphs(table, {207, 240, 232, 10, 66, 10}));
}

TEST_F(Window, UnreadableFileIsReportedAndTheMemoKept) {
    OpenWindow();
    OpenFile(dir / "missing.txt");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().contains(QStringLiteral("missing.txt")));
    EXPECT_EQ(Memo().toPlainText(), QStringLiteral("Tarvik"));
}

TEST_F(Window, CancelledOpenKeepsTheMemo) {
    OpenWindow();
    OpenFile("");
    EXPECT_EQ(Memo().toPlainText(), QStringLiteral("Tarvik"));
    EXPECT_TRUE(errors.isEmpty());
}

// A FIFO would hold the window up before it appears, waiting for a writer.
TEST_F(Window, AGlyphTableOrTextThatIsAFifoIsRefusedAtOnce) {
    std::filesystem::remove(dir / tvk::GlyphTableFileName);
    ASSERT_EQ(mkfifo((dir / tvk::GlyphTableFileName).c_str(), 0666), 0);
    ASSERT_EQ(mkfifo((dir / "in.fifo").c_str(), 0666), 0);
    OpenWindow();
    OpenFile(dir / "in.fifo");

    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0], QStringLiteral("Невозможно открыть chartable.tvk: это не обычный файл "
                                        "(папка, устройство или канал)"));
    EXPECT_TRUE(errors[1].contains(QStringLiteral("не обычный файл"))) << errors[1].toStdString();
    EXPECT_EQ(Memo().toPlainText(), QStringLiteral("Tarvik"));
}

}  // namespace
