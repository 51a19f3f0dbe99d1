// The live text window on the offscreen platform, typed into with QtTest. It opens a real
// pseudo-terminal as its port, but its frames are recorded instead of written; one test sends
// down the real line end to end.

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

#include "live_window.h"
#include "tvkgui/send_preview.h"
#include "tvktest/display_frames.h"
#include "tvktest/display_rig.h"

using namespace std::chrono_literals;
using tvklive::TForm1;

namespace {

// Types `text` key by key, as a keyboard that has those letters would (QTest::keyClicks takes
// Latin-1 only).
void Type(QWidget* widget, const QString& text) {
    // Each 16-bit unit goes as its own key event, so a text of n such characters makes n changes
    // and n frames. A character beyond 16 bits would be split into two halves here; such text has
    // to be inserted whole, as openAgainReopensAndReloadsTable does.
    for (const QChar character : text) {
        // The line edit inserts the text the event carries, so the key code can stay unknown even
        // for letters such as "Ж".
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
    }
}

}  // namespace

// Every test runs between init and cleanup with a rig of its own, and makes its window as a local,
// so the window is gone before the rig whose prompts it was given.
class LiveWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Each test ends by destroying its only window. Without this, that could ask the application
    // to quit while later tests still need its events.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init();
    void cleanup();

    void keyboardStartsInTheTextBox();
    // QtTest does not run a slot ending in _data as a test: it calls it first to fill the rows,
    // then runs the slot of the same name once for each row.
    void eachKeySendsTheWholeText_data();
    void eachKeySendsTheWholeText();
    void deletingEverythingSendsDarkFrame();
    void thirtyCharactersFillEveryCell_data();
    void thirtyCharactersFillEveryCell();
    void tickingCenterAloneSendsNothing();
    void textArrivesInWindows1251_data();
    void textArrivesInWindows1251();
    void openAgainReopensAndReloadsTable();
    void missingPortAtStartUp();
    void framesGoDownTheRealLine();

  private:
    std::unique_ptr<TForm1> StartLive(const QString& port);
    QString PtyPath() const { return rig_->PortName(); }
    // Finds the box by its object name. The result is null if the form has no such child, and the
    // tests use it unchecked, so renaming the widget breaks them here.
    QLineEdit* TextBox(TForm1& window) {
        return window.findChild<QLineEdit*>(QStringLiteral("RealtimeText"));
    }
    // Frames come out in the order they were sent, one for each call, so a test has to take the
    // earlier ones before it can compare a later one.
    QByteArray NextFrame() { return rig_->NextFrame(); }
    // `codes` are the display's one-byte Windows-1251 codes, not UTF-8, and `firstCell` counts
    // from 0. The frame is drawn from table_, so it is the wrong expectation once a test has
    // loaded another table.
    QByteArray Showing(std::string_view codes, std::size_t firstCell) const {
        return tvktest::Hex(tvktest::FrameOf(table_, codes, firstCell));
    }

    // The rig is given this same table in init, so the window and Showing draw from the same
    // glyphs.
    const tvk::GlyphTable table_ = tvktest::NumberedTable();
    std::unique_ptr<tvktest::DisplayRig> rig_;
};

// A fresh rig for each test keeps frames and errors left by one from being counted in the next.
void LiveWindowTest::init() {
    rig_ = std::make_unique<tvktest::DisplayRig>(table_);
}

void LiveWindowTest::cleanup() {
    rig_.reset();
}

// The port is a parameter so that a test can start on one that does not exist. Errors met on the
// way are collected in rig_->errors instead of stopping the test in a dialog.
std::unique_ptr<TForm1> LiveWindowTest::StartLive(const QString& port) {
    auto window = std::make_unique<TForm1>(tvklive::LiveSettings{.port = port}, rig_->Prompts());
    window->FormCreate();
    window->show();
    return window;
}

// Started as the program starts it: FormCreate, then show.
void LiveWindowTest::keyboardStartsInTheTextBox() {
    auto window = StartLive(PtyPath());
    // The application has a focus widget only while one of its windows is active, so the test
    // activates the window and waits before asking.
    QApplication::setActiveWindow(window.get());
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QCOMPARE(QApplication::focusWidget(), TextBox(*window));
    // Typed into whatever has the focus, not into the box by name, so the letters reach the box
    // only if the focus is really there.
    Type(QApplication::focusWidget(), QStringLiteral("Go"));
    QCOMPARE(TextBox(*window)->text(), QStringLiteral("Go"));
}

void LiveWindowTest::eachKeySendsTheWholeText_data() {
    QTest::addColumn<bool>("centred");
    QTest::addColumn<int>("cellOfA");
    QTest::addColumn<int>("cellOfAB");
    QTest::newRow("left") << false << 0 << 0;
    // Of 30 cells "A" leaves 29 free, and the odd one goes to the left: 15 before it, 14 after.
    // "AB" leaves 28, so it starts at cell 14.
    QTest::newRow("centred") << true << 15 << 14;
}

void LiveWindowTest::eachKeySendsTheWholeText() {
    QFETCH(bool, centred);
    QFETCH(int, cellOfA);
    QFETCH(int, cellOfAB);
    auto window = StartLive(PtyPath());
    window->findChild<QCheckBox*>(QStringLiteral("Center"))->setChecked(centred);
    Type(TextBox(*window), QStringLiteral("AB"));
    QCOMPARE(NextFrame(), Showing("A", cellOfA));
    QCOMPARE(NextFrame(), Showing("AB", cellOfAB));
    // Two keys must give exactly two frames; a repeated or extra one would pass the comparisons
    // above.
    QVERIFY(rig_->NothingMoreSent());
}

void LiveWindowTest::deletingEverythingSendsDarkFrame() {
    auto window = StartLive(PtyPath());
    QLineEdit* box = TextBox(*window);
    box->insert(QStringLiteral("Hello"));  // pasted: one change
    QCOMPARE(NextFrame(), Showing("Hello", 0));
    // With everything selected, one Backspace empties the box in a single change. Deleting letter
    // by letter would first send "Hell", "Hel" and so on, and the next frame would not be the dark
    // one.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Backspace);
    QCOMPARE(NextFrame(), Showing("", 0));
}

void LiveWindowTest::thirtyCharactersFillEveryCell_data() {
    QTest::addColumn<bool>("centred");
    QTest::newRow("left") << false;
    QTest::newRow("centred") << true;
}

void LiveWindowTest::thirtyCharactersFillEveryCell() {
    QFETCH(bool, centred);
    // 26 letters and 4 digits, one for each cell. No cell is left free, so centring has nothing to
    // shift and both rows expect the text at cell 0.
    const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    auto window = StartLive(PtyPath());
    window->findChild<QCheckBox*>(QStringLiteral("Center"))->setChecked(centred);
    QLineEdit* box = TextBox(*window);
    box->insert(QString::fromStdString(thirty + "+"));  // one more than fits
    // The box itself cuts the pasted text to 30, dropping the "+" at the end, so the frame never
    // has to deal with a longer one.
    QCOMPARE(box->text(), QString::fromStdString(thirty));
    QCOMPARE(NextFrame(), Showing(thirty, 0));
}

void LiveWindowTest::tickingCenterAloneSendsNothing() {
    auto window = StartLive(PtyPath());
    Type(TextBox(*window), QStringLiteral("X"));
    QCOMPARE(NextFrame(), Showing("X", 0));
    auto* center = window->findChild<QCheckBox*>(QStringLiteral("Center"));
    // Space toggles a check box as a user would from the keyboard, and the text is left alone.
    QTest::keyClick(center, Qt::Key_Space);
    QVERIFY(center->isChecked());
    QVERIFY(rig_->NothingMoreSent());
    Type(TextBox(*window), QStringLiteral("Y"));
    // The tick takes effect with the next change of text: two letters leave 28 free cells, 14 on
    // each side, so "XY" starts at 14 although "X" went out at 0.
    QCOMPARE(NextFrame(), Showing("XY", 14));
}

void LiveWindowTest::textArrivesInWindows1251_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("codes");
    QTest::newRow("Cyrillic") << QStringLiteral("Жёя") << QByteArray("\xC6\xB8\xFF");
    QTest::newRow("euro and numero") << QStringLiteral("€№") << QByteArray("\x88\xB9");
    // Each missing character is one "?" and leaves the rest where they belong.
    QTest::newRow("missing letters") << QStringLiteral("äЖ中x") << QByteArray("?\xC6?x");
}

void LiveWindowTest::textArrivesInWindows1251() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, codes);
    auto window = StartLive(PtyPath());
    Type(TextBox(*window), typed);
    QCOMPARE(TextBox(*window)->text(), typed);
    // Skips the frames of the unfinished text: three letters make three frames, and the first two
    // are dropped. The count holds because each 16-bit unit of `typed` is one key.
    for (qsizetype before = 1; before < typed.size(); ++before) NextFrame();
    QCOMPARE(NextFrame(), Showing(codes.toStdString(), 0));
}

void LiveWindowTest::openAgainReopensAndReloadsTable() {
    auto window = StartLive(PtyPath());
    // Numbered from another start than table_, so the frame shows which of the two tables the
    // window used.
    const tvk::GlyphTable newTable = tvktest::NumberedTable(100);
    // Written before the click, because the button is what makes the window read the table again.
    rig_->WriteTable(newTable);
    // The port is exclusive, so a second open without closing the first would fail.
    window->findChild<QPushButton*>(QStringLiteral("BReInit"))->click();
    // A failed reopening would have left its message here.
    QCOMPARE(rig_->errors, QStringList());

    TextBox(*window)->insert(QStringLiteral("Hi 😀"));  // pasted, with a character beyond 16 bits
    QCOMPARE(NextFrame(), tvktest::Hex(tvktest::FrameOf(newTable, "Hi ?", 0)));
}

void LiveWindowTest::missingPortAtStartUp() {
    const QString missingPort = rig_->MissingPort();
    auto window = StartLive(missingPort);
    // Comparing the whole list also proves that the failure is reported once and not repeated.
    QCOMPARE(rig_->errors, QStringList{QStringLiteral("Невозможно открыть ") + missingPort +
                                       QStringLiteral("\nНет такого устройства.")});
    QVERIFY(window->isVisible());
    QCOMPARE(window->preview().Status(),
             QStringLiteral("Порт %1 не открыт. Нет такого устройства.").arg(missingPort));
    Type(TextBox(*window), QStringLiteral("ok"));  // sent nowhere, so the strip stays dark
    QCOMPARE(TextBox(*window)->text(), QStringLiteral("ok"));
    QCOMPARE(tvktest::Hex(window->preview().Shown()), tvktest::Hex(tvk::DisplayFrame{}));
}

// The one test that lets the window open the port for real: each change arrives on the line.
void LiveWindowTest::framesGoDownTheRealLine() {
    tvkgui::Prompts prompts = rig_->Prompts();
    // With no sink given the window opens the port itself, so nothing is recorded: frames are read
    // with ReadLineFrame, not NextFrame. It must be cleared before the window is made from these
    // prompts.
    prompts.openSink = nullptr;  // the serial port itself
    TForm1 window(tvklive::LiveSettings{.port = PtyPath()}, prompts);
    window.FormCreate();
    window.show();
    QCOMPARE(window.preview().Status(), QStringLiteral("Порт %1 открыт.").arg(PtyPath()));
    Type(TextBox(window), QStringLiteral("AB"));
    QCOMPARE(rig_->ReadLineFrame(), Showing("A", 0));
    // Kept because reading takes the frame off the line, and it is compared twice: with the
    // expected text and with the strip.
    const QByteArray last = rig_->ReadLineFrame();
    QCOMPARE(last, Showing("AB", 0));
    // The strip shows the last frame that went down the line.
    QCOMPARE(tvktest::Hex(window.preview().Shown()), last);
    QCOMPARE(rig_->errors, QStringList());
}

QTEST_MAIN(LiveWindowTest)
#include "live_window_test.moc"
