// The editor's menus at work in real windows: drawing by dragging, undo and the modified mark,
// tools on chosen columns, the clipboard between two windows, the text stamp, images, zoom and
// the play strip; and the command line's --convert through the built program.

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QScrollBar>
#include <QSpinBox>
#include <QtTest>

#include "editor_window.h"
#include "pixel_grid_model.h"
#include "pixel_grid_view.h"
#include "play_strip.h"
#include "qt_path.h"
#include "tvk/fonts.h"
#include "tvktest/run_program.h"
#include "tvktest/temp_dir.h"

using tvk::ColumnImage;
using tvkeditor::PixelGridView;
using tvkeditor::TForm1;
using tvktest::ProgramRun;
using tvktest::QPath;
using tvktest::TempDir;

namespace {

// An editor window holding `columns`, counted as saved, that reports errors into `errors`,
// saves to `saveAs` and opens images at `threshold`.
struct Window {
    // The grid view is looked up by its object name, so renaming it in the editor leaves `field`
    // null and the tests that use it crash. The default picture is 75 dark columns.
    explicit Window(const ColumnImage& columns = ColumnImage(75, 0)) {
        form.picture().LoadImage(columns);
        form.show();
        field = form.findChild<PixelGridView*>(QStringLiteral("field"));
    }

    // Copies the grid's saved form into a ColumnImage so that QCOMPARE sees one type on both
    // sides. Each byte is a column with row 0 in the top bit: a lit cell in row 1 adds 0x40, and
    // one in row 7 adds 0x01.
    ColumnImage Bytes() {
        const auto bytes = form.picture().grid().SaveImage();
        return {bytes.begin(), bytes.end()};
    }
    // Takes column then row, the reverse of the model's index(row, column). The cell is scrolled
    // into view first because visualRect is relative to the viewport. The point therefore holds
    // only until the view scrolls again, so it is best taken right before the event that uses it.
    QPoint Centre(int column, int row) {
        const QModelIndex cell = form.picture().index(row, column);
        field->scrollTo(cell);
        return field->visualRect(cell).center();
    }
    // Presses the keys on the grid, as the user would with the window active.
    void Keys(const QKeySequence& keys) {
        // Shortcuts are delivered within the active window, and a test may hold two windows, so
        // this one is made active before the keys are sent.
        QApplication::setActiveWindow(&form);
        field->setFocus();
        QTest::keySequence(&form, keys);
    }
    // Chooses the columns from first to last by a click and a Shift+click on the ruler. Only the x
    // of each cell's centre is used; y is the middle of the ruler. The second centre is worked out
    // after the first click, so a scroll between the two does not spoil it.
    void SelectColumns(int first, int last) {
        QWidget* ruler = field->findChild<QWidget*>(QStringLiteral("ruler"));
        const int y = ruler->height() / 2;
        QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(Centre(first, 0).x(), y));
        QTest::mouseClick(ruler, Qt::LeftButton, Qt::ShiftModifier, QPoint(Centre(last, 0).x(), y));
    }

    // Stands in for the editor's dialogs, so no test waits for a user. The lambdas hold `this` and
    // read the members when called: a test can set saveAs or threshold after the window is built,
    // but the Window must not be copied or moved.
    tvkeditor::EditorPrompts Prompts() {
        tvkeditor::EditorPrompts prompts;
        prompts.showError = [this](const QString& text) { errors << text; };
        prompts.chooseSaveFile = [this] { return saveAs; };
        prompts.askImageThreshold = [this](const QImage&) { return threshold; };
        return prompts;
    }

    // Built before the members below it, although its prompts refer to them. The prompts may
    // therefore be called only once the whole Window is constructed.
    TForm1 form{{}, Prompts()};
    // Owned by the form, as one of its child widgets.
    PixelGridView* field;
    QStringList errors;
    QString saveAs;
    std::optional<int> threshold;
};

// Runs a program with the display taken out of its environment, so a successful run shows that the
// conversion needs none.
ProgramRun RunWithoutDisplay(const QString& program, const QStringList& arguments) {
    return tvktest::RunProgram(program, arguments, {}, {}, tvktest::EnvironmentWithoutDisplay());
}

// Turns the file's chars into the unsigned bytes of a ColumnImage. Without this, a byte such as
// 0x80 could compare as a negative number.
ColumnImage FileBytes(const std::filesystem::path& path) {
    const std::string bytes = TempDir::Read(path);
    return ColumnImage(bytes.begin(), bytes.end());
}

// The build must define the macro as a string literal, since QStringLiteral accepts nothing else.
QString Converter() {
    return QStringLiteral(TVKEDITOR_PROGRAM);
}

}  // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row. Tests build their own windows and folders, but the
// clipboard is shared by the whole process, so a test that pastes puts its own content there
// first.
class EditorCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void dragSetsEveryCellPassedToThePressedCellsState();
    void undoKeysAndTheModifiedMarkFollowTheSavedState();
    void toolsWorkOnTheChosenColumns_data();
    void toolsWorkOnTheChosenColumns();
    void columnsPasteIntoAnotherWindow();
    void pasteTakesTheTextForm();
    void textStampIsTheConvertersPictureWithoutTheLineFeed_data();
    void textStampIsTheConvertersPictureWithoutTheLineFeed();
    void imagesOpenAtAThresholdAndSaveAsPng();
    void zoomKeepsItsBoundsAndTheWindowFits();
    void playStripRunsThePictureAsTheTicker();
    void convertBothWaysWithoutADisplay();
    void convertRefusesAMalformedImage();
    void pngHoldsAMillionColumnsAndNoMore_data();
    void pngHoldsAMillionColumnsAndNoMore();
};

void EditorCommandsTest::dragSetsEveryCellPassedToThePressedCellsState() {
    Window window(ColumnImage{0x00, 0x00, 0x00, 0x10, 0x00});
    // Mouse events go to the viewport and not to the view itself, because Centre gives viewport
    // coordinates.
    QWidget* grid = window.field->viewport();

    // Pressing lights (1, 0); the drag then lights every cell on the way to (4, 3), including a
    // cell it jumps over, and leaves the lit one at (3, 3) as it was.
    QTest::mousePress(grid, Qt::LeftButton, {}, window.Centre(1, 0));
    QTest::mouseMove(grid, window.Centre(2, 1));
    QTest::mouseMove(grid, window.Centre(4, 3));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, window.Centre(4, 3));
    // Cell (3, 2) had no mouse event of its own; it lies between (2, 1) and (4, 3). It adds 0x20
    // to the 0x10 already in column 3, which makes 0x30.
    QCOMPARE(window.Bytes(), (ColumnImage{0x00, 0x80, 0x40, 0x30, 0x10}));

    // One undo takes back the whole drag, not just its last cell.
    window.form.picture().undoStack().undo();
    QCOMPARE(window.Bytes(), (ColumnImage{0x00, 0x00, 0x00, 0x10, 0x00}));

    // Pressing a lit cell darkens it and the drag darkens what it passes.
    window.form.picture().undoStack().redo();
    QTest::mousePress(grid, Qt::LeftButton, {}, window.Centre(3, 3));
    QTest::mouseMove(grid, window.Centre(4, 3));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, window.Centre(4, 3));
    QCOMPARE(window.Bytes(), (ColumnImage{0x00, 0x80, 0x40, 0x20, 0x00}));
    // Each drag is a single command however many cells it changed, and the undo and redo in
    // between added none.
    QCOMPARE(window.form.picture().undoStack().count(), 2);
}

void EditorCommandsTest::undoKeysAndTheModifiedMarkFollowTheSavedState() {
    TempDir dir;
    Window window;
    window.saveAs = QPath(dir / "saved.tvk");
    QVERIFY(!window.form.isWindowModified());

    QTest::mouseClick(window.field->viewport(), Qt::LeftButton, {}, window.Centre(0, 0));
    QVERIFY(window.form.isWindowModified());
    // The picture has no file yet, so saving asks chooseSaveFile, which answers with saveAs.
    window.Keys(QKeySequence(QStringLiteral("Ctrl+S")));
    QVERIFY(!window.form.isWindowModified());
    QVERIFY(window.form.windowTitle().contains(QStringLiteral("saved.tvk")));
    QVERIFY(window.form.windowTitle().contains(QStringLiteral("Создание изображений для Tarvik")));

    // An edit after the save, lighting row 1 of column 1 (0x40), so that the saved state lies in
    // the middle of the undo history.
    QTest::mouseClick(window.field->viewport(), Qt::LeftButton, {}, window.Centre(1, 1));
    struct Step {
        const char* keys;
        ColumnImage start;  // the picture's first two columns afterwards
        bool modified;
    };
    // The saved state is {0x80, 0x00}. The first undo lands on it and clears the mark, the second
    // goes past it and sets the mark again. Redo then passes back through the saved state, with
    // the mark cleared, to the later edit. Both redo shortcuts are tried. The steps depend on each
    // other and must run in this order.
    for (const Step& step :
         {Step{"Ctrl+Z", {0x80, 0x00}, false}, Step{"Ctrl+Z", {0, 0}, true},
          Step{"Ctrl+Shift+Z", {0x80, 0x00}, false}, Step{"Ctrl+Y", {0x80, 0x40}, true}}) {
        window.Keys(QKeySequence(QString::fromLatin1(step.keys)));
        const ColumnImage bytes = window.Bytes();
        QCOMPARE(ColumnImage(bytes.begin(), bytes.begin() + 2), step.start);
        QCOMPARE(window.form.isWindowModified(), step.modified);
    }
    // Undoing past the save changed the picture only; the file keeps the lit cell it was saved
    // with.
    QCOMPARE(FileBytes(dir / "saved.tvk")[0], 0x80);
}

void EditorCommandsTest::toolsWorkOnTheChosenColumns_data() {
    QTest::addColumn<int>("first");  // -1: no columns chosen
    QTest::addColumn<int>("last");
    QTest::addColumn<ColumnImage>("inverted");
    QTest::addColumn<ColumnImage>("cut");
    // With no columns chosen the tools take the whole picture. Cutting it all leaves one dark
    // column, not an empty picture.
    QTest::newRow("nothing chosen: all")
        << -1 << -1 << ColumnImage{0xFE, 0x00, 0xF0, 0xFF} << ColumnImage{0x00};
    QTest::newRow("the first columns")
        << 0 << 1 << ColumnImage{0xFE, 0x00, 0x0F, 0x00} << ColumnImage{0x0F, 0x00};
    // Only the last byte is inverted, 0x00 to 0xFF, and the cut shortens the picture from four
    // columns to three.
    QTest::newRow("the last column")
        << 3 << 3 << ColumnImage{0x01, 0xFF, 0x0F, 0xFF} << ColumnImage{0x01, 0xFF, 0x0F};
}

void EditorCommandsTest::toolsWorkOnTheChosenColumns() {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(ColumnImage, inverted);
    QFETCH(ColumnImage, cut);
    const ColumnImage start{0x01, 0xFF, 0x0F, 0x00};
    Window window(start);
    // The columns are chosen only once, so the choice has to outlast the inversion and its undo
    // for the cut below to take the same columns.
    if (first >= 0) window.SelectColumns(first, last);

    window.form.ApplyTool(tvk::Tool::Invert);
    QCOMPARE(window.Bytes(), inverted);
    window.form.picture().undoStack().undo();
    QCOMPARE(window.Bytes(), start);

    window.form.CutColumns();
    QCOMPARE(window.Bytes(), cut);
    // The column count shown in the window must follow the cut, including the row where one dark
    // column is left.
    QCOMPARE(window.form.findChild<QLineEdit*>(QStringLiteral("ColsCount"))->text(),
             QString::number(cut.size()));
    window.form.picture().undoStack().undo();
    QCOMPARE(window.Bytes(), start);
    // With both commands undone the picture is back at its loaded state. Choosing columns does not
    // count as a change either.
    QVERIFY(!window.form.isWindowModified());
}

void EditorCommandsTest::columnsPasteIntoAnotherWindow() {
    Window from(ColumnImage{0x11, 0x22, 0x33, 0x44});
    Window to(ColumnImage{0xAA, 0xBB});
    from.SelectColumns(1, 2);
    from.form.CopyColumns();

    // The paste goes in front of the current column, so 0xBB moves from column 1 to column 3.
    to.field->setCurrentIndex(to.form.picture().index(0, 1));
    QVERIFY(to.form.PasteColumns());
    QCOMPARE(to.Bytes(), (ColumnImage{0xAA, 0x22, 0x33, 0xBB}));
    // The current cell stays on its column, after what was pasted, as a text cursor does.
    to.form.InsertColumn();
    QCOMPARE(to.Bytes(), (ColumnImage{0xAA, 0x22, 0x33, 0x00, 0xBB}));
    // Two undos suffice, one for the inserted column and one for the paste, although the paste
    // brought in two columns.
    to.form.picture().undoStack().undo();
    to.form.picture().undoStack().undo();
    QCOMPARE(to.Bytes(), (ColumnImage{0xAA, 0xBB}));
    QVERIFY(to.errors.isEmpty());
}

// The text form has eight lines, top row first, with '#' for lit and '.' for dark. Here column 0
// is lit only in the top line, giving 0x80, and column 1 only in the bottom line, giving 0x01.
void EditorCommandsTest::pasteTakesTheTextForm() {
    auto text = std::make_unique<QMimeData>();
    text->setText(QStringLiteral("#.\n..\n..\n..\n..\n..\n..\n.#\n"));
    // The clipboard takes ownership of the data, hence release(); keeping the unique_ptr's hold
    // would delete it twice.
    QApplication::clipboard()->setMimeData(text.release());
    Window window(ColumnImage{0xFF});

    QVERIFY(window.form.PasteColumns());
    QCOMPARE(window.Bytes(), (ColumnImage{0x80, 0x01, 0xFF}));

    // What the editor copies reads back as the same columns in either form.
    window.form.CopyColumns();
    // Nothing was chosen, so all three columns are copied: 0x80, 0x01, 0xFF. Their top bits read
    // "#.#" and their bottom bits ".##".
    const QString copied = QApplication::clipboard()->mimeData()->text();
    QCOMPARE(copied.section(u'\n', 0, 0), QStringLiteral("#.#"));
    QCOMPARE(copied.section(u'\n', 7, 7), QStringLiteral(".##"));
}

void EditorCommandsTest::textStampIsTheConvertersPictureWithoutTheLineFeed_data() {
    QTest::addColumn<QString>("font");
    QTest::newRow("glyph table") << QStringLiteral(TVK_FONTS_DIR "/chartable.tvk");
    QTest::newRow("BDF font") << QStringLiteral(TVK_TEST_DATA_DIR "/tiny.bdf");
}

// Uses the text converter as the reference: the same text and font go through the program and
// through the editor's stamp, and the columns must agree. The text mixes Latin and Cyrillic
// letters and is written to the file as UTF-8.
void EditorCommandsTest::textStampIsTheConvertersPictureWithoutTheLineFeed() {
    QFETCH(QString, font);
    const QString text = QStringLiteral("Ag Жg A");
    TempDir dir;
    dir.Write("text.txt", text.toStdString());
    const ProgramRun converted = RunWithoutDisplay(
        QStringLiteral(TVKTEXT_PROGRAM), {QStringLiteral("--font"), font, QPath(dir / "text.txt"),
                                          QStringLiteral("-o"), QPath(dir / "text.tvk")});
    QCOMPARE(converted.exitCode, 0);
    ColumnImage expected = FileBytes(dir / "text.tvk");
    const tvk::FontLoad face = tvk::LoadTypeface(font.toStdString());
    QVERIFY(face);
    // The converter's picture ends with columns for a line feed, which the stamp does not add.
    // They are as wide as a space in a proportional font and a full glyph otherwise. The picture
    // must be at least that wide, since the subtraction below is unsigned.
    const int lineFeed = (*face)->IsProportional() ? (*face)->SpaceWidth() : tvk::GlyphColumns;
    expected.resize(expected.size() - static_cast<std::size_t>(lineFeed));

    Window window(ColumnImage{0x5A, 0xA5});
    // The stamp goes between the two columns, so 0x5A and 0xA5 show that it overwrote neither
    // neighbour.
    window.field->setCurrentIndex(window.form.picture().index(0, 1));
    QVERIFY(window.form.StampText({text, font}));

    ColumnImage stamped = window.Bytes();
    QCOMPARE(stamped.front(), 0x5A);
    QCOMPARE(stamped.back(), 0xA5);
    QCOMPARE(ColumnImage(stamped.begin() + 1, stamped.end() - 1), expected);
    QVERIFY(window.errors.isEmpty());

    window.form.picture().undoStack().undo();
    QCOMPARE(window.Bytes(), (ColumnImage{0x5A, 0xA5}));
    // A font that cannot be loaded makes the stamp return false and report exactly one error.
    QVERIFY(!window.form.StampText({text, QPath(dir / "missing.bdf")}));
    QCOMPARE(window.errors.size(), 1);
}

void EditorCommandsTest::imagesOpenAtAThresholdAndSaveAsPng() {
    TempDir dir;
    QImage image(3, 8, QImage::Format_RGB32);
    image.fill(Qt::black);
    image.setPixel(0, 0, qRgb(200, 200, 200));
    image.setPixel(1, 7, qRgb(100, 100, 100));
    image.setPixel(2, 3, qRgb(255, 255, 255));
    QVERIFY(image.save(QPath(dir / "in.png")));

    // The pixel of brightness 100 at (1, 7) decides between the cases: it is dark at threshold 150
    // and lit at 90, where it gives column 1 the value 0x01. The pixels of 200 and 255 are lit in
    // both.
    for (const auto& [threshold, expected] :
         {std::pair{150, ColumnImage{0x80, 0x00, 0x10}}, {90, ColumnImage{0x80, 0x01, 0x10}}}) {
        Window window(ColumnImage{0x33});
        window.threshold = threshold;
        QVERIFY(window.form.OpenImage(QPath(dir / "in.png")));
        QCOMPARE(window.Bytes(), expected);
        QVERIFY(window.form.isWindowModified());
        // Opening an image is an undoable edit that replaces the picture, so one undo brings back
        // the column that was there.
        window.form.picture().undoStack().undo();
        QCOMPARE(window.Bytes(), ColumnImage{0x33});
    }

    Window window(ColumnImage{0x80, 0x01});
    // The plain look at scale 1 gives one pixel per light, white for lit and black for dark.
    QVERIFY(window.form.SavePng(QPath(dir / "lights.png"), {false, 1}));
    const QImage lights(QPath(dir / "lights.png"));
    QCOMPARE(lights.size(), QSize(2, 8));
    QCOMPARE(lights.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(lights.pixel(0, 1), qRgb(0, 0, 0));
    QCOMPARE(lights.pixel(1, 7), qRgb(255, 255, 255));
    // The board look at scale 10 draws each light in a 10 by 10 square, so 2 columns by 8 rows
    // become 20 by 80 pixels.
    QVERIFY(window.form.SavePng(QPath(dir / "board.png"), {true, 10}));
    const QImage board(QPath(dir / "board.png"));
    QCOMPARE(board.size(), QSize(20, 80));
    QVERIFY(board.pixel(5, 5) != board.pixel(5, 15));  // a lit light and a dark one

    // Only PNG files were written to this folder, so there is no lights.tvk to open.
    QVERIFY(!window.form.OpenImage(QPath(dir / "lights.tvk")));
    QCOMPARE(window.errors.size(), 1);
}

void EditorCommandsTest::zoomKeepsItsBoundsAndTheWindowFits() {
    Window window;
    const int height = window.form.height();
    // One wheel notch is 120 units of angle. Thirty notches have to be enough to reach the largest
    // cell, with the surplus ones leaving the size there.
    for (int step = 0; step < 30; ++step) {
        QWheelEvent wheel(QPointF(10, 10), window.field->mapToGlobal(QPointF(10, 10)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(window.field->viewport(), &wheel);
    }
    QCOMPARE(window.field->cellSize(), PixelGridView::LargestCell);
    QVERIFY(window.form.height() > height);
    // The bottom edge of row 7 must lie inside the viewport, so the window has grown enough to
    // show all eight rows at the largest cell.
    QVERIFY(window.field->rowViewportPosition(7) + PixelGridView::LargestCell <=
            window.field->viewport()->height());
    for (int step = 0; step < 30; ++step) window.Keys(QKeySequence(QStringLiteral("Ctrl+-")));
    QCOMPARE(window.field->cellSize(), PixelGridView::SmallestCell);
    QCOMPARE(window.field->horizontalScrollBar()->maximum(), 0);  // 75 columns fit at 4 pixels
}

void EditorCommandsTest::playStripRunsThePictureAsTheTicker() {
    ColumnImage picture(200, 0);
    picture[0] = 0xFF;
    picture[199] = 0x81;
    Window window(picture);
    auto* strip = window.form.findChild<tvkeditor::PlayStrip*>(QStringLiteral("play"));
    // At this speed each step moves the picture 10 columns; the step counts below depend on it.
    window.form.findChild<QSpinBox*>(QStringLiteral("playSpeed"))->setValue(10);

    strip->Play(true);
    QVERIFY(strip->playing());
    QCOMPARE(strip->frame(), tvk::DisplayFrame{});  // the blank lead-in
    // The test calls Step itself instead of waiting for the strip to advance. After 18 steps, 180
    // columns, column 0 has come in from beyond the strip and stands at its left edge.
    for (int step = 0; step < 18; ++step) strip->Step();
    QCOMPARE(strip->frame()[0], 0xFF);
    // 190 columns on, the picture's last column stands at 9, with the dark end after it.
    for (int step = 0; step < 19; ++step) strip->Step();
    QCOMPARE(strip->frame()[9], 0x81);
    QCOMPARE(strip->frame()[10], 0x00);
    strip->Play(false);
    QVERIFY(!strip->playing());
}

void EditorCommandsTest::convertBothWaysWithoutADisplay() {
    TempDir dir;
    dir.Write("in.tvk", std::string("\x80\x01\xFF", 3));
    ProgramRun run =
        RunWithoutDisplay(Converter(), {QStringLiteral("--convert"), QPath(dir / "in.tvk"),
                                        QStringLiteral("-o"), QPath(dir / "out.png")});
    QCOMPARE(run.exitCode, 0);
    const QImage png(QPath(dir / "out.png"));
    QCOMPARE(png.size(), QSize(3, 8));
    QCOMPARE(png.pixel(0, 0), qRgb(255, 255, 255));
    QCOMPARE(png.pixel(1, 0), qRgb(0, 0, 0));
    QCOMPARE(png.pixel(1, 7), qRgb(255, 255, 255));

    // Back again, exactly.
    run = RunWithoutDisplay(Converter(), {QStringLiteral("--convert"), QPath(dir / "out.png"),
                                          QStringLiteral("-o"), QPath(dir / "back.tvk")});
    QCOMPARE(run.exitCode, 0);
    // Lit pixels are written as pure white and dark ones as pure black, so reading the PNG back at
    // half brightness loses nothing.
    QCOMPARE(FileBytes(dir / "back.tvk"), (ColumnImage{0x80, 0x01, 0xFF}));

    // An 8-pixel-high image is lit from half brightness up.
    QImage grey(2, 8, QImage::Format_Grayscale8);
    // 127 is the brightest level that stays dark and 128 the first that is lit. Row 2 of column 0
    // gives 0x20 and row 6 of column 1 gives 0x02.
    grey.fill(127);
    grey.setPixel(0, 2, qRgb(128, 128, 128));
    grey.setPixel(1, 6, qRgb(255, 255, 255));
    QVERIFY(grey.save(QPath(dir / "grey.png")));
    QCOMPARE(RunWithoutDisplay(Converter(), {QStringLiteral("--convert"), QPath(dir / "grey.png"),
                                             QStringLiteral("-o"), QPath(dir / "grey.tvk")})
                 .exitCode,
             0);
    QCOMPARE(FileBytes(dir / "grey.tvk"), (ColumnImage{0x20, 0x02}));

    // A 16-pixel-high image is scaled to 8 rows and half as many columns.
    QImage tall(4, 16, QImage::Format_RGB32);
    tall.fill(Qt::black);
    // The white upper half, rows 0 to 7 of 16, becomes rows 0 to 3 of 8, which is 0xF0 in both
    // remaining columns.
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 4; ++x) tall.setPixel(x, y, qRgb(255, 255, 255));
    }
    QVERIFY(tall.save(QPath(dir / "tall.png")));
    QCOMPARE(RunWithoutDisplay(Converter(), {QStringLiteral("--convert"), QPath(dir / "tall.png"),
                                             QStringLiteral("-o"), QPath(dir / "tall.tvk")})
                 .exitCode,
             0);
    QCOMPARE(FileBytes(dir / "tall.tvk"), (ColumnImage{0xF0, 0xF0}));
}

void EditorCommandsTest::convertRefusesAMalformedImage() {
    TempDir dir;
    // The 8-byte PNG signature is followed by 16 bytes of text, so the file starts like a PNG and
    // fails only when its content is decoded. The length of 24 covers both parts.
    dir.Write("bad.png", std::string("\x89PNG\r\n\x1a\nthis is no image", 24));
    const ProgramRun run =
        RunWithoutDisplay(Converter(), {QStringLiteral("--convert"), QPath(dir / "bad.png"),
                                        QStringLiteral("-o"), QPath(dir / "bad.tvk")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errorOutput.contains(QPath(dir / "bad.png")), qPrintable(run.errorOutput));
    QVERIFY(!std::filesystem::exists(dir / "bad.tvk"));

    // The input is the same malformed file, so exit code 2 instead of 1 shows that the output's
    // unsupported ending is rejected before the image is judged.
    const ProgramRun wrong =
        RunWithoutDisplay(Converter(), {QStringLiteral("--convert"), QPath(dir / "bad.png"),
                                        QStringLiteral("-o"), QPath(dir / "out.txt")});
    QCOMPARE(wrong.exitCode, 2);
    QVERIFY(!std::filesystem::exists(dir / "out.txt"));
}

// PNG images are at most 1,000,000 pixels wide. A picture wider than that, on the command line
// or from the window in either look, is refused before anything is written: the file there
// keeps its bytes.
void EditorCommandsTest::pngHoldsAMillionColumnsAndNoMore_data() {
    // The first two rows sit on either side of the limit, one column apart.
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("written");
    QTest::newRow("1,000,000 columns") << 1'000'000 << true;
    QTest::newRow("1,000,001 columns") << 1'000'001 << false;
    QTest::newRow("16,777,216 columns, the editor's most") << 16'777'216 << false;
}

void EditorCommandsTest::pngHoldsAMillionColumnsAndNoMore() {
    QFETCH(int, columns);
    QFETCH(bool, written);
    TempDir dir;
    std::string picture(static_cast<std::size_t>(columns), '\0');
    // Only the last column is lit, in its top and bottom rows, so checking its pixels shows that
    // the full width was written.
    picture.back() = '\x81';
    dir.Write("wide.tvk", picture);
    // Text that is no PNG, so any write to the file would show up in the comparison.
    const std::string kept = "the PNG that was there";
    dir.Write("wide.png", kept);

    const ProgramRun run =
        RunWithoutDisplay(Converter(), {QStringLiteral("--convert"), QPath(dir / "wide.tvk"),
                                        QStringLiteral("-o"), QPath(dir / "wide.png")});
    if (written) {
        QCOMPARE(run.exitCode, 0);
        const QImage png(QPath(dir / "wide.png"));
        QCOMPARE(png.size(), QSize(columns, 8));
        QCOMPARE(png.pixel(columns - 1, 0), qRgb(255, 255, 255));
        QCOMPARE(png.pixel(columns - 1, 1), qRgb(0, 0, 0));
        // The rest of the test is about refusal, so an accepted width ends here.
        return;
    }
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.errorOutput.contains(QPath(dir / "wide.png")), qPrintable(run.errorOutput));
    QVERIFY2(run.errorOutput.contains(QStringLiteral("at most 1000000 pixels wide")),
             qPrintable(run.errorOutput));
    QCOMPARE(TempDir::Read(dir / "wide.png"), kept);

    if (columns > 2'000'000) return;  // the window's refusal is the same at any width beyond
    Window window(ColumnImage(picture.begin(), picture.end()));
    // One save aims at an existing file and the other at a new name: the first must leave the old
    // bytes and the second must create nothing. At scale 1 both looks would be 1,000,001 pixels
    // wide, and each refusal reports one error.
    QVERIFY(!window.form.SavePng(QPath(dir / "wide.png"), {false, 1}));
    QVERIFY(!window.form.SavePng(QPath(dir / "board.png"), {true, 1}));
    QCOMPARE(window.errors.size(), 2);
    QCOMPARE(TempDir::Read(dir / "wide.png"), kept);
    QVERIFY(!std::filesystem::exists(dir / "board.png"));
}

// Supplies main with a QApplication, which the windows and the clipboard need. The .moc file has
// to be included after it because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(EditorCommandsTest)
#include "editor_commands_test.moc"
