/*
 * Drives a real editor window with simulated clicks and keys, then checks the picture model, the
 * selection, the reported errors and the bytes written to disk. Each test builds its own Editor,
 * whose plain fields hold the replies to the window's questions and record how often some were
 * asked. The window's callbacks read those fields when they are called, so a test sets a reply
 * before the press that needs it. Functions ending in _data supply rows, and the test of the same
 * name runs once for each row.
 */
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

#include "editor_window.h"
#include "pixel_grid_model.h"
#include "pixel_grid_view.h"
#include "qt_path.h"
#include "tvktest/special_files.h"
#include "tvktest/temp_dir.h"

using tvkeditor::PixelGridView;
using tvkeditor::TForm1;
using tvktest::QPath;
using tvktest::TempDir;
using Answer = QMessageBox::StandardButton;

namespace {

// The editor's window with every question answered by the test instead of a dialog.
class Editor {
  public:
    // Shown at once because the scroll bar checks use isVisible(), which is false for a child of a
    // hidden window.
    Editor() { form.show(); }
    // The lambdas capture this, not the values, so a reply changed after construction still takes
    // effect at the next question.
    tvkgui::Prompts Prompts() {
        tvkgui::Prompts prompts;
        prompts.showError = [this](const QString& text) { errors << text; };
        prompts.chooseSaveFile = [this] { return saveAs; };
        prompts.chooseOpenFile = [this] {
            ++openAsked;
            return openName;
        };
        prompts.askSaveChanges = [this] {
            ++changesAsked;
            return changesAnswer;
        };
        return prompts;
    }

    // findChild matches both the type and the object name, so a name belonging to another kind of
    // widget gives null here.
    QLineEdit* Box(const char* name) {
        return form.findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    void Press(const char* button) {
        QTest::mouseClick(form.findChild<QPushButton*>(QString::fromLatin1(button)),
                          Qt::LeftButton);
    }
    PixelGridView* Field() { return form.findChild<PixelGridView*>(QStringLiteral("field")); }
    // Scrolls first because visualRect() is in viewport coordinates, which shift with the scroll
    // position. The scrolling remains afterwards, so Click() can move the field too.
    QPoint CellCentre(int row, int column) {
        const QModelIndex cell = form.picture().index(row, column);
        Field()->scrollTo(cell);
        return Field()->visualRect(cell).center();
    }
    void Click(int row, int column) {
        QTest::mouseClick(Field()->viewport(), Qt::LeftButton, {}, CellCentre(row, column));
    }
    QString Cell(int row, int column) {
        return form.picture().index(row, column).data().toString();
    }
    // The cells shown lit, as (row, column) pairs.
    QList<QPoint> LitCells() {
        // Filled column by column, from the top row down, and the expected lists must follow that
        // order: (1, 1) comes before (0, 2). QPoint's x holds the row and y the column.
        QList<QPoint> lit;
        for (int column = 0; column < form.picture().columnCount(); ++column) {
            for (int row = 0; row < tvk::DisplayRows; ++row) {
                if (!Cell(row, column).isEmpty()) lit << QPoint(row, column);
            }
        }
        return lit;
    }
    QModelIndexList Selected() {
        // selectedIndexes() promises no order. Sorting puts the indexes by row, then by column, so
        // that two selections can be compared as lists.
        QModelIndexList cells = Field()->selectionModel()->selectedIndexes();
        std::sort(cells.begin(), cells.end());
        return cells;
    }

    // Declared first, so it is constructed before the fields its callbacks use. That holds only
    // while the window asks nothing in its constructor; show() runs later, in the constructor
    // body, when all the fields exist.
    TForm1 form{{}, Prompts()};
    QStringList errors;
    QString saveAs;
    QString openName;
    // With this default, a test that opens a file over unsaved changes is stopped at the question
    // unless it sets another answer.
    Answer changesAnswer = QMessageBox::Cancel;
    int changesAsked = 0;
    int openAsked = 0;
};

}  // namespace

class EditorWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void namedControlsAndGrid();
    void clickTogglesTheCell_data();
    void clickTogglesTheCell();
    void arrowKeysToggleEachCellLandedOn();
    void columnCountSetsTheSavedWidth_data();
    void columnCountSetsTheSavedWidth();
    void setPositionSelectsAWholeColumnOnly_data();
    void setPositionSelectsAWholeColumnOnly();
    void badNumbersChangeNothing_data();
    void badNumbersChangeNothing();
    void openShowsTheFileAndItsWidth();
    void failedOpenLeavesTheGrid_data();
    void failedOpenLeavesTheGrid();
    void fillSymbolBoxRemarksAndKeepsMarkingWhenEmpty();
    void unsavedChangesAreOfferedForSaving_data();
    void unsavedChangesAreOfferedForSaving();
    void failedSaveSaysWhyAndKeepsTheUnsavedMark();
};

void EditorWindowTest::namedControlsAndGrid() {
    Editor editor;
    for (const char* name :
         {"field", "BLoad", "BSave", "StaticText1", "ColsCount", "BSetCols", "StaticText2",
          "FillSymbol", "StaticText3", "CurrCol", "BSetPos", "SD", "OD"}) {
        QVERIFY2(editor.form.findChild<QWidget*>(QString::fromLatin1(name)), name);
    }
    // Without a file and unchanged, the title is the caption alone ("[*]" marks changes).
    QCOMPARE(editor.form.windowTitle().remove(QStringLiteral("[*]")),
             QStringLiteral("Создание изображений для Tarvik"));
    // Equal limits mean that the user cannot resize the window.
    QCOMPARE(editor.form.minimumSize(), editor.form.maximumSize());

    PixelGridView* field = editor.Field();
    QCOMPARE(editor.form.picture().columnCount(), 75);
    QCOMPARE(editor.form.picture().rowCount(), 8);
    QCOMPARE(field->columnWidth(0), 20);
    QCOMPARE(field->rowHeight(7), 20);
    // Row 7 is the last of eight, so its lower edge inside the viewport means the whole height
    // fits without scrolling. At 20 pixels each, 75 columns need 1500 pixels, hence the horizontal
    // bar expected below.
    QVERIFY(field->rowViewportPosition(7) + 20 <= field->viewport()->height());
    QVERIFY(!field->verticalScrollBar()->isVisible());
    QVERIFY(field->horizontalScrollBar()->isVisible());
    // Searches the object tree whatever the visibility, so even a hidden header would fail this.
    QVERIFY(!field->findChild<QHeaderView*>());

    for (const char* name : {"SD", "OD"}) {
        auto* dialog = editor.form.findChild<QFileDialog*>(QString::fromLatin1(name));
        QCOMPARE(dialog->defaultSuffix(), QStringLiteral("TVK"));
        QVERIFY(dialog->nameFilters().first().contains(QStringLiteral("*.TVK")));
    }
}

void EditorWindowTest::clickTogglesTheCell_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::newRow("top left, current at start") << 0 << 0;
    QTest::newRow("middle") << 3 << 10;
    QTest::newRow("bottom right, scrolled to") << 7 << 74;
}

void EditorWindowTest::clickTogglesTheCell() {
    QFETCH(int, row);
    QFETCH(int, column);
    Editor editor;
    // Emptied so that the number checked after the click must have been put there by the click,
    // even for column 0.
    editor.Box("CurrCol")->clear();

    editor.Click(row, column);
    QCOMPARE(editor.Cell(row, column), QStringLiteral("X"));
    QCOMPARE(editor.Box("CurrCol")->text(), QString::number(column));
    QCOMPARE(editor.LitCells().size(), 1);

    editor.Click(row, column);
    QCOMPARE(editor.Cell(row, column), QString());

    // A quick double click is two clicks.
    const QPoint centre = editor.CellCentre(row, column);
    // The cell is unlit at this point: the click lights it and the double click must put it out. A
    // double click that went uncounted would leave it lit.
    QTest::mouseClick(editor.Field()->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(editor.Field()->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(editor.Cell(row, column), QString());
    QVERIFY(editor.errors.isEmpty());
}

void EditorWindowTest::arrowKeysToggleEachCellLandedOn() {
    Editor editor;
    PixelGridView* field = editor.Field();
    field->setFocus();

    // Up from the top row goes nowhere, so toggles nothing.
    for (Qt::Key key : {Qt::Key_Up, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left}) {
        QTest::keyClick(field, key);
    }

    // From the current cell (0, 0) the keys land on (0, 1), (0, 2), (1, 2) and (1, 1). The
    // starting cell stays unlit because only cells moved to are toggled, and the last landing
    // leaves column 1 in the box.
    const QList<QPoint> expected{{0, 1}, {1, 1}, {0, 2}, {1, 2}};
    QCOMPARE(editor.LitCells(), expected);
    QCOMPARE(editor.Box("CurrCol")->text(), QStringLiteral("1"));
}

void EditorWindowTest::columnCountSetsTheSavedWidth_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("columns");
    QTest::newRow("one frame") << "180" << 180;
    // Counts below one are raised to one column without an error, while the box keeps the text as
    // typed.
    QTest::newRow("zero") << "0" << 1;
    QTest::newRow("negative") << "-3" << 1;
}

void EditorWindowTest::columnCountSetsTheSavedWidth() {
    QFETCH(QString, typed);
    QFETCH(int, columns);
    TempDir dir;
    Editor editor;
    // Column 0 is the one column left after a cut to a single column, so its mark can be checked
    // in every row of the table.
    editor.Click(0, 0);

    editor.Box("ColsCount")->setText(typed);
    editor.Press("BSetCols");
    editor.saveAs = QPath(dir / "picture.tvk");
    editor.Press("BSave");

    QCOMPARE(editor.form.picture().columnCount(), columns);
    QCOMPARE(editor.Box("ColsCount")->text(), typed);
    const std::string saved = TempDir::Read(dir / "picture.tvk");
    // The file holds one byte per column and nothing else, so 180 columns give 180 bytes. Row 0 is
    // the highest bit, which makes the lit top cell 0x80.
    QCOMPARE(saved.size(), std::size_t(columns));
    QCOMPARE(saved[0], '\x80');
    QVERIFY(editor.errors.isEmpty());
}

void EditorWindowTest::setPositionSelectsAWholeColumnOnly_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("selected");  // -1: the selection stays as it was
    QTest::newRow("far column") << "60" << 60;
    QTest::newRow("last column") << "74" << 74;
    // Columns count from 0, so with 75 of them 74 is the last and 75 is already outside.
    QTest::newRow("the column count") << "75" << -1;
    QTest::newRow("negative") << "-1" << -1;
    // An empty column box is passed over silently, whereas an empty count box is reported as an
    // error in badNumbersChangeNothing_data().
    QTest::newRow("empty") << "" << -1;
}

void EditorWindowTest::setPositionSelectsAWholeColumnOnly() {
    QFETCH(QString, typed);
    QFETCH(int, selected);
    Editor editor;
    editor.Click(2, 1);
    const QModelIndexList before = editor.Selected();
    const QModelIndex current = editor.Field()->currentIndex();
    // Read after the click, since Click() may itself scroll the field.
    const int scrolled = editor.Field()->horizontalScrollBar()->value();

    editor.Box("CurrCol")->setText(typed);
    editor.Press("BSetPos");

    QModelIndexList expected = before;
    if (selected >= 0) {
        expected.clear();
        // Rows are added in ascending order to match the sorted list from Selected().
        for (int row = 0; row < 8; ++row) expected << editor.form.picture().index(row, selected);
    }
    QCOMPARE(editor.Selected(), expected);
    QCOMPARE(editor.LitCells(), QList<QPoint>{QPoint(2, 1)});
    // Selecting a column moves neither the current cell nor the scroll position, even when the
    // column is as far right as 74, and it toggles nothing.
    QCOMPARE(editor.Field()->currentIndex(), current);
    QCOMPARE(editor.Field()->horizontalScrollBar()->value(), scrolled);
    QVERIFY(editor.errors.isEmpty());
}

void EditorWindowTest::badNumbersChangeNothing_data() {
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("error");
    QTest::newRow("count: letters") << QByteArray("ColsCount") << QByteArray("BSetCols") << "abc"
                                    << "«abc» — не целое число.";
    QTest::newRow("count: empty") << QByteArray("ColsCount") << QByteArray("BSetCols") << ""
                                  << "«» — не целое число.";
    QTest::newRow("count: fraction") << QByteArray("ColsCount") << QByteArray("BSetCols") << "1.5"
                                     << "«1.5» — не целое число.";
    // One more than the limit named in the message.
    QTest::newRow("count: above the limit")
        << QByteArray("ColsCount") << QByteArray("BSetCols") << "16777217"
        << "Столбцов не может быть больше 16777216.";
    QTest::newRow("column: letters") << QByteArray("CurrCol") << QByteArray("BSetPos") << "x1"
                                     << "«x1» — не целое число.";
}

void EditorWindowTest::badNumbersChangeNothing() {
    QFETCH(QByteArray, box);
    QFETCH(QByteArray, button);
    QFETCH(QString, typed);
    QFETCH(QString, error);
    Editor editor;
    editor.Click(4, 4);
    const QModelIndexList selected = editor.Selected();

    editor.Box(box.constData())->setText(typed);
    editor.Press(button.constData());

    // Compares the whole list, so a second message for the same press would fail as well.
    QCOMPARE(editor.errors, QStringList{error});
    QCOMPARE(editor.form.picture().columnCount(), 75);
    QCOMPARE(editor.Selected(), selected);
    QCOMPARE(editor.LitCells(), QList<QPoint>{QPoint(4, 4)});
}

void EditorWindowTest::openShowsTheFileAndItsWidth() {
    TempDir dir;
    // Built by length because the bytes are zeros. The first byte, 0x80, lights row 0 of column 0,
    // and the last, 0x01, lights row 7 of column 299.
    std::string bytes(300, '\0');
    bytes[0] = '\x80';
    bytes[299] = '\x01';
    Editor editor;
    editor.openName = QPath(dir.Write("wide.tvk", bytes));
    QScrollBar* scroll = editor.Field()->horizontalScrollBar();
    // Moved to the far end so that a value of 0 after loading shows that the load scrolled back to
    // the start.
    scroll->setValue(scroll->maximum());

    editor.Press("BLoad");

    QCOMPARE(editor.form.picture().columnCount(), 300);
    QCOMPARE(editor.Box("ColsCount")->text(), QStringLiteral("300"));
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(editor.LitCells(), (QList<QPoint>{{0, 0}, {7, 299}}));
    QCOMPARE(scroll->value(), 0);
    QVERIFY(editor.errors.isEmpty());
}

void EditorWindowTest::failedOpenLeavesTheGrid_data() {
    QTest::addColumn<QString>("file");
    QTest::newRow("missing") << "missing.tvk";
    QTest::newRow("a folder") << "folder.tvk";
}

void EditorWindowTest::failedOpenLeavesTheGrid() {
    QFETCH(QString, file);
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.tvk");
    Editor editor;
    // A width other than the initial 75 tells a grid left alone from one reset to its starting
    // state.
    editor.Box("ColsCount")->setText(QStringLiteral("100"));
    editor.Press("BSetCols");
    editor.Click(5, 2);
    // The click left unsaved changes, and the default Cancel would end the opening before the file
    // was ever tried.
    editor.changesAnswer = QMessageBox::Discard;
    editor.openName = QPath(dir / file.toStdString());

    editor.Press("BLoad");

    QCOMPARE(editor.errors.size(), 1);
    QVERIFY2(editor.errors[0].contains(editor.openName), qPrintable(editor.errors[0]));
    QCOMPARE(editor.form.picture().columnCount(), 100);
    QCOMPARE(editor.Box("ColsCount")->text(), QStringLiteral("100"));
    QCOMPARE(editor.LitCells(), QList<QPoint>{QPoint(5, 2)});
}

void EditorWindowTest::fillSymbolBoxRemarksAndKeepsMarkingWhenEmpty() {
    TempDir dir;
    Editor editor;
    QLineEdit* fill = editor.Box("FillSymbol");
    editor.Click(0, 0);

    fill->clear();
    QTest::keyClicks(fill, QStringLiteral("#"));
    QCOMPARE(editor.Cell(0, 0), QStringLiteral("#"));

    // With the box empty, the last symbol stays in use. Marking with empty text would make lit
    // cells look unlit, both on screen and to LitCells().
    fill->clear();
    editor.Click(1, 1);
    QCOMPARE(editor.Cell(0, 0), QStringLiteral("#"));
    QCOMPARE(editor.Cell(1, 1), QStringLiteral("#"));
    QCOMPARE(editor.LitCells().size(), 2);

    editor.saveAs = QPath(dir / "p.tvk");
    editor.Press("BSave");
    // Cell (0, 0) gives 0x80, cell (1, 1) gives 0x80 >> 1 = 0x40, and the untouched third column
    // gives 0. The symbol shown does not reach the file. The explicit length keeps the final zero
    // byte in the expected string.
    QCOMPARE(TempDir::Read(dir / "p.tvk").substr(0, 3), std::string("\x80\x40\x00", 3));
}

void EditorWindowTest::unsavedChangesAreOfferedForSaving_data() {
    QTest::addColumn<bool>("closing");  // otherwise opening another file
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("chooseSaveFile");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("saved");
    QTest::newRow("close: save") << true << int(QMessageBox::Save) << true << true << true;
    // Choosing to save but then picking no file counts as backing out: the window stays open, so
    // the changes are not lost.
    QTest::newRow("close: save, no file chosen")
        << true << int(QMessageBox::Save) << false << false << false;
    // A save file is on offer here too, so its absence afterwards shows that nothing was written,
    // not that there was nowhere to write.
    QTest::newRow("close: discard") << true << int(QMessageBox::Discard) << true << true << false;
    QTest::newRow("close: cancel") << true << int(QMessageBox::Cancel) << true << false << false;
    QTest::newRow("open: save") << false << int(QMessageBox::Save) << true << true << true;
    QTest::newRow("open: discard") << false << int(QMessageBox::Discard) << true << true << false;
    QTest::newRow("open: cancel") << false << int(QMessageBox::Cancel) << true << false << false;
}

void EditorWindowTest::unsavedChangesAreOfferedForSaving() {
    QFETCH(bool, closing);
    QFETCH(int, answer);
    QFETCH(bool, chooseSaveFile);
    QFETCH(bool, goesOn);
    QFETCH(bool, saved);
    TempDir dir;
    Editor editor;
    editor.changesAnswer = Answer(answer);
    editor.saveAs = chooseSaveFile ? QPath(dir / "p.tvk") : QString();
    // One byte, so the picture becomes a single column with only row 7 lit.
    editor.openName = QPath(dir.Write("other.tvk", "\x01"));

    // Nothing to save yet: no question.
    editor.Press("BLoad");
    QCOMPARE(editor.changesAsked, 0);
    QCOMPARE(editor.openAsked, 1);

    editor.Click(0, 0);
    // Reset so that the check below counts only the second opening, not the one that set up the
    // picture.
    editor.openAsked = 0;
    if (closing) {
        // close() returns whether the window accepted being closed, which is false when the
        // question was cancelled or the save was abandoned.
        QCOMPARE(editor.form.close(), goesOn);
    } else {
        editor.Press("BLoad");
        // The file to open is asked for only once the unsaved changes are settled, so a cancelled
        // question leaves the count at 0.
        QCOMPARE(editor.openAsked, goesOn ? 1 : 0);
    }

    QCOMPARE(editor.changesAsked, 1);
    QCOMPARE(std::filesystem::exists(dir / "p.tvk"), saved);
    // The loaded 0x01 plus the clicked top cell, 0x80, makes 0x81. In the opening case this also
    // shows that the save came before the new picture replaced the old one.
    if (saved) QCOMPARE(TempDir::Read(dir / "p.tvk"), std::string("\x81", 1));
    QVERIFY(editor.errors.isEmpty());
}

void EditorWindowTest::failedSaveSaysWhyAndKeepsTheUnsavedMark() {
    TempDir dir;
    // Declared after dir, so it is destroyed before the folder that contains it.
    const tvktest::SmallTmpfs disk(dir / "disk");
    if (!disk.Mounted()) QSKIP(disk.Reason().c_str());
    const std::string old(5000, 'o');
    // Written before Fill(), while there is still room for it.
    dir.Write("disk/old.tvk", old);
    disk.Fill();
    Editor editor;
    editor.Click(0, 0);
    editor.saveAs = QPath(dir / "disk/old.tvk");

    editor.Press("BSave");

    QCOMPARE(editor.errors.size(), 1);
    QVERIFY2(editor.errors[0].contains(QStringLiteral("на диске не осталось места")),
             qPrintable(editor.errors[0]));
    // A failed save must leave the picture marked as changed, or closing the window would drop the
    // work without a question.
    QVERIFY(editor.form.picture().modified());
    // The earlier file must survive byte for byte, so a save may not empty or partly overwrite it
    // before running out of space.
    QVERIFY(TempDir::Read(dir / "disk/old.tvk") == old);
}

// Supplies a main() that creates the application object, which must exist before any widget, and
// then runs the slots. The moc output is included after it because the Q_OBJECT class is defined
// in this source file, not in a header.
QTEST_MAIN(EditorWindowTest)
#include "editor_window_test.moc"
