// What the programs tell the user when a file cannot be taken, a save fails or a picture is bad,
// word for word: in Russian by default (no translation, or a Russian locale), in English when an
// English locale is asked for, and, on the command lines, in English whatever the windows speak,
// as the message functions give it and as the built command-line programs print it.

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QtTest>
#include <cerrno>
#include <filesystem>
#include <functional>

#include "editor_messages.h"
#include "pixel_grid.h"
#include "text_conversion.h"
#include "tvkgui/application.h"
#include "tvkgui/messages.h"
#include "tvkgui/save_file.h"
#include "tvktest/run_program.h"
#include "tvktest/temp_dir.h"

namespace {

using tvkgui::Language;

// One situation: the message as a program makes it in `language`, and what it must say. A
// message only a window shows has no command-line text.
struct Situation {
    // Becomes the name of the data row, so a failing check reports the situation by this text.
    const char* name;
    // Called anew for each comparison, after the translation has been switched, so the text is
    // made under the translation installed at that moment. A stored string would keep the language
    // it was first made in.
    std::function<QString(Language)> message;
    // The text expected with no translation, in a Russian locale and in the C locale alike.
    const char* russian;
    // The window's wording under an English locale. It may differ from the command line's: for a
    // folder the window says "it is a folder, not a file", the command line only "it is a folder".
    const char* englishWindow;
    const char* commandLine;  // null for a window's own message
};

// Builds a failed save without touching a disk. The system error stays 0 unless a row passes an
// errno value, and the last field is left empty.
tvkgui::SaveResult SaveFailure(tvkgui::SaveError error, int systemError = 0) {
    return {error, systemError, QString()};
}

// The expected texts below spell this name out, so changing it here means changing them too. The
// same holds for the reason that follows.
const QString Name = QStringLiteral("a.tvk");
// Stands for a reason obtained elsewhere. It is the same in both languages, which shows that the
// messages pass a reason through untranslated.
const QString Why = QStringLiteral("why");

// The test walks this table by index and makes one data row of each entry. The three entries whose
// lambda leaves its language unnamed call functions that take none; they have a null command-line
// text, so only their window wording is compared.
const Situation Situations[] = {
    // The phrases every program shares.
    {"save: no name",
     [](Language l) { return tvkgui::SaveErrorText(SaveFailure(tvkgui::SaveError::NoName), l); },
     "не указано имя файла", "no file name given", "no file name given"},
    {"save: a folder",
     [](Language l) { return tvkgui::SaveErrorText(SaveFailure(tvkgui::SaveError::IsFolder), l); },
     "это папка, а не файл", "it is a folder, not a file", "it is a folder"},
    {"save: a FIFO nobody reads",
     [](Language l) { return tvkgui::SaveErrorText(SaveFailure(tvkgui::SaveError::NoReader), l); },
     "из этого канала (FIFO) никто не читает", "no program reads this FIFO",
     "no program reads this FIFO"},
    {"save: the disk is full",
     [](Language l) {
         // With ENOSPC the general write error gets a phrase of its own. The same error with
         // system error 0, further down, gives "the data cannot be written", so the two rows
         // together check that the errno value is looked at.
         return tvkgui::SaveErrorText(SaveFailure(tvkgui::SaveError::CannotWrite, ENOSPC), l);
     },
     "на диске не осталось места", "no space left on the disk", "no space left on device"},
    {"save: cannot replace the old file",
     [](Language l) {
         return tvkgui::SaveErrorText(SaveFailure(tvkgui::SaveError::CannotCommit), l);
     },
     "новый файл не удалось поставить на место старого", "the new file cannot replace the old one",
     "the new file cannot replace the old one"},
    {"save: cannot create",
     [](Language l) {
         return tvkgui::SaveErrorText(SaveFailure(tvkgui::SaveError::CannotOpen), l);
     },
     "файл не удалось создать", "the file cannot be created", "the file cannot be created"},
    {"save: cannot write",
     [](Language l) {
         // No errno value here, so the general phrase is expected instead of the one about a full
         // disk.
         return tvkgui::SaveErrorText(SaveFailure(tvkgui::SaveError::CannotWrite), l);
     },
     "данные не удалось записать", "the data cannot be written", "the data cannot be written"},
    {"file: not a regular file",
     [](Language l) {
         return tvkgui::FileErrorText(tvk::FileFailure(tvk::FileError::NotRegularFile), l);
     },
     "это не обычный файл (папка, устройство или канал)",
     "not a regular file (a folder, device or pipe)",
     "not a regular file (a folder, device or pipe)"},
    {"file: a glyph table of the wrong size",
     [](Language l) {
         // The size is written out in the three expected texts, so they have to change together
         // with the size of a glyph table.
         return tvkgui::FileErrorText(tvk::FileFailure(tvk::FileError::WrongSize), l);
     },
     "таблица символов должна занимать ровно 1536 байт", "a glyph table is exactly 1536 bytes",
     "a glyph table is exactly 1536 bytes"},
    {"file: unreadable",
     [](Language l) {
         return tvkgui::FileErrorText(tvk::FileFailure(tvk::FileError::CannotRead), l);
     },
     "файл не удалось прочитать", "the file cannot be read", "the file cannot be read"},
    {"file: cannot open",
     [](Language l) {
         return tvkgui::FileErrorText(tvk::FileFailure(tvk::FileError::CannotOpen), l);
     },
     "файл не удалось открыть", "the file cannot be opened", "the file cannot be opened"},
    {"cannot open a named file",
     [](Language l) {
         // The expected text ends at the file name: for a plain read failure no reason is added.
         // The next row shows a failure whose reason does follow, after a colon.
         return tvkgui::CannotOpenText(Name, tvk::FileFailure(tvk::FileError::CannotRead), l);
     },
     "Невозможно открыть a.tvk", "Cannot open a.tvk", "cannot open a.tvk"},
    {"cannot open: no name",
     [](Language l) {
         // An empty name is replaced by the word for "file", so the message does not end in a gap:
         // "Cannot open the file: no file name given".
         return tvkgui::CannotOpenText(QString(), tvk::FileFailure(tvk::FileError::NoName), l);
     },
     "Невозможно открыть файл: не указано имя файла", "Cannot open the file: no file name given",
     "cannot open the file: no file name given"},
    {"cannot open the port",
     [](Language) { return tvkgui::CannotOpenPortMessage(QStringLiteral("COM1"), Why); },
     "Невозможно открыть COM1\nwhy", "Cannot open COM1\nwhy", nullptr},

    // The converter's.
    {"tvktext: cannot open the text",
     [](Language l) { return tvktext::CannotOpenMessage(QStringLiteral("in.txt"), l); },
     "Невозможно открыть in.txt", "Cannot open in.txt", "cannot open in.txt"},
    {"tvktext: the text is too large",
     [](Language l) { return tvktext::TooLargeMessage(QStringLiteral("in.txt"), 100, l); },
     "Текст in.txt слишком велик: в нём больше 100 байт",
     "The text in.txt is too large: it has more than 100 bytes",
     "the text in.txt is too large: more than 100 bytes"},
    {"tvktext: cannot keep the text",
     [](Language l) { return tvktext::CannotSpoolMessage(QStringLiteral("-"), l); },
     "Невозможно сохранить текст - во временный файл", "Cannot save the text - to a temporary file",
     "cannot keep the text - in a temporary file"},
    {"tvktext: a bad font",
     [](Language l) { return tvktext::BadFontMessage(QStringLiteral("f.bdf"), "line 3", l); },
     "Шрифт f.bdf не подходит: line 3", "The font f.bdf cannot be used: line 3",
     "the font f.bdf cannot be used: line 3"},
    {"tvktext: a save that fails",
     [](Language l) {
         // Checks the joined message: the converter's sentence, the name, a colon and the shared
         // phrase for the save error. Both halves must follow the language asked for, hence "left
         // on the disk" in the window and "left on device" on the command line.
         return tvktext::CannotWriteMessage(QStringLiteral("out.tvk"),
                                            SaveFailure(tvkgui::SaveError::CannotWrite, ENOSPC), l);
     },
     "Невозможно записать out.tvk: на диске не осталось места",
     "Cannot write out.tvk: no space left on the disk",
     "cannot write out.tvk: no space left on device"},
    {"tvktext: a save with no name",
     [](Language l) {
         // The empty name alone calls for "the file" in place of a name; the error is deliberately
         // a different one, a folder, and its phrase still comes after the colon.
         return tvktext::CannotWriteMessage(QString(), SaveFailure(tvkgui::SaveError::IsFolder), l);
     },
     "Невозможно записать файл: это папка, а не файл",
     "Cannot write the file: it is a folder, not a file", "cannot write the file: it is a folder"},
    {"tvktext: out of memory", [](Language l) { return tvktext::OutOfMemoryMessage(l); },
     "Не хватает памяти", "Out of memory", "out of memory"},
    {"tvktext: characters replaced", [](Language l) { return tvktext::ReplacedMessage(3, l); },
     "Символов, которых нет в кодировке Windows-1251, заменено на «?»: 3",
     "Characters not in the Windows-1251 encoding replaced with “?”: 3",
     "characters not in Windows-1251, replaced by '?': 3"},
    {"tvktext: characters not in the font",
     [](Language l) { return tvktext::MissingInFontMessage(3, l); },
     "Символов, которых нет в шрифте, заменено на «?»: 3",
     "Characters not in the font replaced with “?”: 3",
     "characters not in the font, replaced by '?': 3"},

    // The editor's.
    {"tvkeditor: no file name", [](Language l) { return tvkeditor::NoFileNameMessage(l); },
     "Не указано имя файла.", "No file name given.", "no file name given"},
    {"tvkeditor: cannot open the picture",
     [](Language l) { return tvkeditor::PictureCannotOpenMessage(Name, Why, l); },
     "Не удалось открыть файл «a.tvk»:\nwhy", "Cannot open the file “a.tvk”:\nwhy",
     "cannot open a.tvk: why"},
    {"tvkeditor: a picture too large",
     [](Language l) { return tvkeditor::PictureTooLargeMessage(Name, 9000, 8000, l); },
     "Файл «a.tvk» слишком велик: в нём 9000 байт, а редактор держит не более 8000 столбцов.",
     "The file “a.tvk” is too large: it has 9000 bytes, and the editor holds no more than 8000 "
     "columns.",
     "a.tvk is too large: 9000 bytes, more than the 8000 columns a picture holds"},
    {"tvkeditor: an unreadable picture",
     [](Language l) { return tvkeditor::PictureCannotReadMessage(Name, Why, l); },
     "Не удалось прочитать файл «a.tvk»:\nwhy", "Cannot read the file “a.tvk”:\nwhy",
     "cannot read a.tvk: why"},
    {"tvkeditor: a save that fails",
     [](Language l) { return tvkeditor::PictureCannotSaveMessage(Name, Why, l); },
     "Не удалось сохранить файл «a.tvk»:\nwhy.\nФайл на диске остался прежним.",
     "Cannot save the file “a.tvk”:\nwhy.\nThe file on disk is as it was.",
     "cannot save a.tvk: why; the file on disk is as it was"},
    {"tvkeditor: a bad image",
     [](Language l) { return tvkeditor::ImageCannotReadMessage(QStringLiteral("a.png"), Why, l); },
     "Не удалось прочитать изображение «a.png»:\nwhy", "Cannot read the image “a.png”:\nwhy",
     "cannot read the image a.png: why"},
    {"tvkeditor: a bad font",
     [](Language) { return tvkeditor::FontCannotOpenMessage(QStringLiteral("f.bdf"), Why); },
     "Не удалось открыть шрифт «f.bdf»:\nwhy", "Cannot open the font “f.bdf”:\nwhy", nullptr},
    {"tvkeditor: an image too large", [](Language) { return tvkeditor::ImageTooLargeMessage(); },
     "Изображение такого размера слишком велико.", "An image of this size is too large.", nullptr},
};

// A program run that fails, and the one line it must print on standard error.
struct CommandLineRun {
    // Joined with the locale to name the data row.
    const char* name;
    // The path of the built program, given by a macro defined outside this source file.
    const char* program;
    // Split at every single space, so no argument can contain one, and two spaces in a row would
    // pass an empty argument. File names are relative to the temporary folder the program is
    // started in.
    const char* arguments;  // separated by spaces
    // Compared with the whole of standard error, final newline included, so an extra warning from
    // the program fails the row too.
    const char* errorOutput;
};

// The names used here must match the files the test writes before each run; none.txt is left out
// on purpose so that opening it fails. Six runs in three locales give 18 data rows. The sizes in
// the row for a picture too large follow from the test's file: 16777216 + 1 = 16777217 bytes.
const CommandLineRun CommandLineRuns[] = {
    {"tvktext: an unreadable text", TVKTEXT_PROGRAM, "none.txt -o out.tvk",
     "tvktext: cannot open none.txt\n"},
    {"tvktext: a save that fails", TVKTEXT_PROGRAM, "in.txt -o folder",
     "tvktext: cannot write folder: it is a folder\n"},
    {"tvktext: a bad glyph table", TVKTEXT_PROGRAM, "--font short.tvk in.txt -o out.tvk",
     "tvktext: cannot open short.tvk: a glyph table is exactly 1536 bytes\n"},
    {"tvkeditor: a bad picture", TVKEDITOR_PROGRAM, "--convert not.png -o out.tvk",
     "tvkeditor: cannot read the image not.png: Unsupported image format\n"},
    {"tvkeditor: a picture too large", TVKEDITOR_PROGRAM, "--convert long.tvk -o out.png",
     "tvkeditor: long.tvk is too large: 16777217 bytes, more than the 16777216 columns a "
     "picture holds\n"},
    {"tvkfont: a folder for a font", TVKFONT_PROGRAM, "folder -o out.tvk",
     "tvkfont: cannot read folder: not a regular file (a folder, device or pipe)\n"},
};

}  // namespace

class MessagesTest : public QObject {
    Q_OBJECT

  private slots:
    // Qt Test calls this after each data row. A row without a command-line text returns while
    // English is still installed, and the next row begins by expecting Russian, so without this
    // step it would fail.
    void cleanup() { tvkgui::InstallTranslations(*qApp, QLocale(QLocale::Russian)); }

    void eachSituationInEachLanguage_data() {
        // The row carries only an index into the table, since an int needs no metatype
        // registration as a struct with a std::function would.
        QTest::addColumn<int>("situation");
        for (int i = 0; i < int(std::size(Situations)); ++i) {
            QTest::newRow(Situations[i].name) << i;
        }
    }

    void eachSituationInEachLanguage() {
        QFETCH(int, situation);
        const Situation& s = Situations[situation];

        // With no translation installed (the first row runs before any), then as a program
        // starts in each locale.
        QCOMPARE(s.message(Language::Window), QString::fromUtf8(s.russian));
        tvkgui::InstallTranslations(*qApp, QLocale(QLocale::Russian, QLocale::Russia));
        QCOMPARE(s.message(Language::Window), QString::fromUtf8(s.russian));
        // The C locale names no language, so the windows are expected to fall back to Russian, not
        // to English.
        tvkgui::InstallTranslations(*qApp, QLocale(QLocale::C));
        QCOMPARE(s.message(Language::Window), QString::fromUtf8(s.russian));
        // Replaces the Russian set up above; from here to the next installation the window texts
        // must be English.
        tvkgui::InstallTranslations(*qApp, QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(s.message(Language::Window), QString::fromUtf8(s.englishWindow));

        // A window's own message has nothing more to compare; a null pointer must not reach the
        // comparisons below.
        if (s.commandLine == nullptr) return;
        // The command lines speak English whatever the windows speak.
        QCOMPARE(s.message(Language::English), QString::fromUtf8(s.commandLine));
        // The check above ran with English installed, where a function that ignored its language
        // argument could still give English. Repeating it under Russian shows that the argument
        // decides.
        tvkgui::InstallTranslations(*qApp, QLocale(QLocale::Russian, QLocale::Russia));
        QCOMPARE(s.message(Language::English), QString::fromUtf8(s.commandLine));
    }

    // The built programs, each started in a Russian, an English and no language's locale.
    void commandLinesSpeakEnglishInEveryLocale_data() {
        // The columns are declared in the order in which the values are streamed into a row below:
        // index first, then locale.
        QTest::addColumn<int>("run");
        QTest::addColumn<QString>("locale");
        for (int i = 0; i < int(std::size(CommandLineRuns)); ++i) {
            for (const char* locale : {"ru_RU.UTF-8", "en_US.UTF-8", "C.UTF-8"}) {
                QTest::addRow("%s, %s", CommandLineRuns[i].name, locale)
                    << i << QString::fromLatin1(locale);
            }
        }
    }

    void commandLinesSpeakEnglishInEveryLocale() {
        QFETCH(int, run);
        QFETCH(QString, locale);
        const CommandLineRun& r = CommandLineRuns[run];
        // Made anew for each data row, so an output file left by one run cannot affect another.
        tvktest::TempDir folder;
        folder.Write("chartable.tvk", std::string(tvk::GlyphTableBytes, '\0'));
        // Nine bytes, far from the 1536 a glyph table needs, which brings out the size error.
        folder.Write("short.tvk", "too short");
        folder.Write("in.txt", "AB");
        // Plain text under an image's name: the file opens, but its content is no image format, so
        // the run fails at decoding and not at opening.
        folder.Write("not.png", "not an image");
        // One column more than a picture holds, without writing them all.
        std::filesystem::resize_file(folder.Write("long.tvk", ""), tvk::PixelGrid::MaxColumns + 1);
        // Serves two runs: tvktext is told to write to it and tvkfont to read it as a font.
        QVERIFY(QDir().mkdir(QString::fromStdString((folder / "folder").string())));

        QProcessEnvironment environment = tvktest::EnvironmentWithoutDisplay();
        // LANG has the lowest rank among the locale variables, so it takes effect only once the
        // ones removed below are gone.
        environment.insert(QStringLiteral("LANG"), locale);
        // LC_ALL and LC_MESSAGES override LANG, and LANGUAGE can override the choice of message
        // language. Left in place, the settings of whoever runs the tests would decide the locale,
        // and the three rows would no longer differ.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"}) {
            environment.remove(QString::fromLatin1(name));
        }
        // The temporary folder is passed as the working directory, which is what makes the bare
        // file names in the arguments resolve.
        const tvktest::ProgramRun done = tvktest::RunProgram(
            QString::fromUtf8(r.program), QString::fromLatin1(r.arguments).split(u' '),
            QString::fromStdString(folder.path().string()), {}, environment);
        // Checked before the text so that a run that unexpectedly succeeds is reported as such,
        // along with whatever it printed.
        QVERIFY2(done.exitCode > 0, qPrintable(done.errorOutput));
        QCOMPARE(done.errorOutput, QString::fromUtf8(r.errorOutput));
    }
};

// Creates the application object before the tests run; qApp, to which the translations are
// installed, refers to it.
QTEST_MAIN(MessagesTest)
#include "messages_test.moc"
