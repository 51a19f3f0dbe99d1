// The clock's window on the offscreen platform. It opens a real pseudo-terminal as its port, but
// its frames are recorded instead of written; one test sends down the real line end to end.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "clock_window.h"
#include "tvkgui/send_preview.h"
#include "tvktest/display_frames.h"
#include "tvktest/display_rig.h"

using tvkclock::TForm1;

// Finds the window's widgets by object name, works them as a user would, and compares captions,
// messages and sent frames with ones built from the same glyph table. Qt Test runs init() and
// cleanup() around each data row, so a row never sees the rig of another. Many of the tests begin
// with StartClock, which returns a started window whose timer no longer runs; they then Tick it
// with a fixed time and ask the rig what was sent. Tests of the constructor, the timer and the
// real line build TForm1 themselves, because StartClock would get in their way.
class ClockWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Tests close and hide their windows. With Qt's default, the last one to close would tell the
    // application to quit while later tests still need its event loop.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init();
    void cleanup();

    void captionBeforeFirstTick();
    void tickShowsTimeOfDay_data();
    void tickShowsTimeOfDay();
    void noBytesWhileDisplayOutputIsOff();
    void sentFrameShowsTimeAtPosition_data();
    void sentFrameShowsTimeAtPosition();
    void openAgainReopensAndReloadsTable();
    void startUpFailureIsReportedAndWindowStays_data();
    void startUpFailureIsReportedAndWindowStays();
    void laterOpenFailureClosesWindowAndPort();
    void timerTicksOnItsOwn();
    void framesGoDownTheRealLine();
    void statusLineAndPositionNumber();
    void trayIconIsShownWithoutANotificationArea();
    void minimizingHidesInTrayWhenThereIsOne();
    void minimizingIsOrdinaryWithoutTray_data();
    void minimizingIsOrdinaryWithoutTray();

  private:
    // A clock window on `port` with display output on or off, started up, its own timer
    // stopped so that only the test's calls of ShowTime tick.
    template <typename Window = TForm1>
    std::unique_ptr<Window> StartClock(const QString& port, bool send = true);
    QString PtyPath() const { return rig_->PortName(); }
    QString MissingPort() const { return rig_->MissingPort(); }
    // The time is an argument, so expected captions don't depend on the wall clock.
    static void Tick(TForm1& window, QTime time) { window.ShowTime(time); }

    // Both the rig and the expected frames take their glyphs from this table; they must stay the
    // same one for frames to match.
    const tvk::GlyphTable table_ = tvktest::NumberedTable();
    // Windows are locals of the tests, so they are gone before cleanup() drops the rig whose
    // prompts they were given.
    std::unique_ptr<tvktest::DisplayRig> rig_;
};

namespace {

// A clock on a desktop that has a notification area, which the offscreen platform has not.
class ClockWithTrayArea : public TForm1 {
  public:
    using TForm1::TForm1;

  protected:
    // Only the answer is faked: the window's own minimizing code runs as it is, on a platform that
    // would otherwise never reach the tray branch.
    bool TrayAreaAvailable() const override { return true; }
};

}  // namespace

void ClockWindowTest::init() {
    rig_ = std::make_unique<tvktest::DisplayRig>(table_);
}

void ClockWindowTest::cleanup() {
    rig_.reset();
}

// Window needs TForm1's constructor taking settings and prompts, which ClockWithTrayArea inherits
// with its using-declaration.
template <typename Window>
std::unique_ptr<Window> ClockWindowTest::StartClock(const QString& port, bool send) {
    auto window = std::make_unique<Window>(tvkclock::ClockSettings{.port = port, .send = send},
                                           rig_->Prompts());
    // Start-up happens here, not in the constructor: port and table failures are already in the
    // rig's errors when StartClock returns.
    window->FormCreate();
    // A QTimer fires only from the event loop, so stopping it here, before the test runs one,
    // leaves no stray tick. The word "template" is needed because Window is a template parameter;
    // without it "<" would be read as less-than.
    window->template findChild<QTimer*>(QStringLiteral("T"))->stop();
    // Comes after FormCreate, so a close during a failed start-up is already over and the window
    // still ends up visible.
    window->show();
    return window;
}

void ClockWindowTest::captionBeforeFirstTick() {
    // FormCreate is not called, so the caption and title are what the constructor alone sets.
    TForm1 window;
    QCOMPARE(window.findChild<QLabel*>(QStringLiteral("tpr"))->text(), QStringLiteral("00:00.00"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Tarvik-часы"));
}

void ClockWindowTest::tickShowsTimeOfDay_data() {
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("caption");
    QTest::newRow("midnight") << QTime(0, 0, 0) << QStringLiteral("00:00.00");
    QTest::newRow("single digits") << QTime(9, 5, 3) << QStringLiteral("09:05.03");
    // The milliseconds must be cut off, not rounded: rounding up would give 00:00.00.
    QTest::newRow("last second of the day") << QTime(23, 59, 59, 999) << QStringLiteral("23:59.59");
}

void ClockWindowTest::tickShowsTimeOfDay() {
    QFETCH(QTime, time);
    QFETCH(QString, caption);
    auto window = StartClock(PtyPath());
    Tick(*window, time);
    QCOMPARE(window->findChild<QLabel*>(QStringLiteral("tpr"))->text(), caption);
    QCOMPARE(rig_->NextFrame(), tvktest::Hex(tvktest::FrameOf(table_, caption.toStdString(), 0)));
}

void ClockWindowTest::noBytesWhileDisplayOutputIsOff() {
    auto window = StartClock(PtyPath(), false);
    auto* tpr = window->findChild<QLabel*>(QStringLiteral("tpr"));
    Tick(*window, QTime(12, 0, 1));
    QCOMPARE(tpr->text(), QStringLiteral("12:00.01"));
    Tick(*window, QTime(12, 0, 2));
    QCOMPARE(tpr->text(), QStringLiteral("12:00.02"));
    QVERIFY(rig_->NothingMoreSent());
}

void ClockWindowTest::sentFrameShowsTimeAtPosition_data() {
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("drawn");  // characters of the time on the display, from the first
    // The time has 8 characters and the last cell is 29, so drawn is 30 - position, kept between 0
    // and 8. Position 22 fills cells 22 to 29; position 24 leaves room for 6, "17:42.", and the
    // "36" is lost.
    QTest::newRow("left edge") << 0 << 8;
    QTest::newRow("ends in cell 28") << 21 << 8;
    QTest::newRow("ends in the last cell") << 22 << 8;
    QTest::newRow("seconds cut off") << 24 << 6;
    QTest::newRow("past the last cell") << 30 << 0;
    QTest::newRow("far right") << tvkclock::MaxPosition << 0;
}

void ClockWindowTest::sentFrameShowsTimeAtPosition() {
    QFETCH(int, position);
    QFETCH(int, drawn);
    auto window = StartClock(PtyPath());
    window->findChild<QScrollBar*>(QStringLiteral("ofst"))->setValue(position);
    Tick(*window, QTime(17, 42, 36));
    QCOMPARE(rig_->NextFrame(),
             tvktest::Hex(tvktest::FrameOf(table_, "17:42.36", position, drawn)));
}

void ClockWindowTest::openAgainReopensAndReloadsTable() {
    auto window = StartClock(PtyPath());
    Tick(*window, QTime(1, 2, 3));
    QCOMPARE(rig_->NextFrame(), tvktest::Hex(tvktest::FrameOf(table_, "01:02.03", 0)));

    // Its glyphs differ from those of table_, so the last frame can match only if the button made
    // the window read the file again.
    const tvk::GlyphTable newTable = tvktest::NumberedTable(100);
    rig_->WriteTable(newTable);
    // The port is exclusive, so a second open without closing the first would fail.
    window->findChild<QPushButton*>(QStringLiteral("BOpen"))->click();
    QCOMPARE(rig_->errors, QStringList());
    QVERIFY(window->isVisible());

    Tick(*window, QTime(1, 2, 4));
    QCOMPARE(rig_->NextFrame(), tvktest::Hex(tvktest::FrameOf(newTable, "01:02.04", 0)));
}

void ClockWindowTest::startUpFailureIsReportedAndWindowStays_data() {
    QTest::addColumn<bool>("portExists");
    QTest::addColumn<bool>("tableExists");
    QTest::newRow("no port") << false << true;
    QTest::newRow("no glyph table") << true << false;
    QTest::newRow("neither") << false << false;
}

void ClockWindowTest::startUpFailureIsReportedAndWindowStays() {
    QFETCH(bool, portExists);
    QFETCH(bool, tableExists);
    const QString missingPort = MissingPort();
    // Must come before StartClock, since the table is read during start-up.
    if (!tableExists) rig_->RemoveTable();

    auto window = StartClock(portExists ? PtyPath() : missingPort);

    // A missing port doesn't keep the table from being tried: the "neither" row expects both
    // messages, the port's first.
    QStringList expected;
    if (!portExists)
        expected << QStringLiteral("Невозможно открыть ") + missingPort +
                        QStringLiteral("\nНет такого устройства.");
    if (!tableExists) expected << QStringLiteral("Невозможно открыть chartable.tvk");
    QCOMPARE(rig_->errors, expected);
    QVERIFY(window->isVisible());
    // The start-up close still closed the port, so the clock goes on with no port.
    Tick(*window, QTime(8, 0, 0));
    // Tells most in the "no glyph table" row, where the port did exist and an open one would have
    // carried the frame.
    QVERIFY(rig_->NothingMoreSent());
}

void ClockWindowTest::laterOpenFailureClosesWindowAndPort() {
    auto window = StartClock(PtyPath());
    const QString missingPort = MissingPort();
    // Typed into the combo box's editor, as a port missing from its list would be; the click then
    // opens it.
    window->findChild<QComboBox*>(QStringLiteral("PNum"))->lineEdit()->setText(missingPort);
    window->findChild<QPushButton*>(QStringLiteral("BOpen"))->click();
    QCOMPARE(rig_->errors, QStringList{QStringLiteral("Невозможно открыть ") + missingPort +
                                       QStringLiteral("\nНет такого устройства.")});
    // The same failure at start-up leaves the window up; here it must be gone, and the port opened
    // earlier with it.
    QVERIFY(!window->isVisible());
    QVERIFY(!window->output().IsPortOpen());
}

void ClockWindowTest::timerTicksOnItsOwn() {
    TForm1 window(tvkclock::ClockSettings{.port = PtyPath(), .send = true}, rig_->Prompts());
    window.FormCreate();
    // Waiting this way runs the event loop, which the timer needs. Three frames show that it goes
    // on ticking and doesn't fire just once.
    QTRY_VERIFY_WITH_TIMEOUT(rig_->SentCount() >= 3, 5000);
    const QString caption = window.findChild<QLabel*>(QStringLiteral("tpr"))->text();
    // The timer shows the real time of day, so only the caption's form can be checked.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d\\.\\d\\d$")).match(caption).hasMatch(),
        qPrintable(caption));
    QCOMPARE(rig_->errors, QStringList());
}

// The one test that lets the window open the port for real: the frame arrives on the line.
void ClockWindowTest::framesGoDownTheRealLine() {
    tvkgui::Prompts prompts = rig_->Prompts();
    prompts.openSink = nullptr;  // the serial port itself
    TForm1 window(tvkclock::ClockSettings{.port = PtyPath(), .send = true}, prompts);
    window.FormCreate();
    window.findChild<QTimer*>(QStringLiteral("T"))->stop();
    Tick(window, QTime(17, 42, 36));
    // The recorder was taken out of the path above, so the frame is read from the other end of the
    // pseudo-terminal.
    const QByteArray arrived = rig_->ReadLineFrame();
    QCOMPARE(arrived, tvktest::Hex(tvktest::FrameOf(table_, "17:42.36", 0)));
    QCOMPARE(tvktest::Hex(window.preview().Shown()), arrived);

    // With display output off nothing goes out, and the strip keeps the last frame that did.
    window.findChild<QCheckBox*>(QStringLiteral("Send"))->setChecked(false);
    // A second later, so the last digit differs and an unchanged strip proves that this tick
    // didn't reach it.
    Tick(window, QTime(17, 42, 37));
    QCOMPARE(tvktest::Hex(window.preview().Shown()), arrived);
    QCOMPARE(rig_->errors, QStringList());
}

void ClockWindowTest::statusLineAndPositionNumber() {
    const QString missingPort = MissingPort();
    auto window = StartClock(missingPort, false);
    QCOMPARE(window->preview().Status(),
             QStringLiteral("Порт %1 не открыт. Нет такого устройства. Отображение выключено.")
                 .arg(missingPort));
    Tick(*window, QTime(8, 0, 0));
    // Nothing has been sent yet, so the strip still holds the blank frame even after a tick.
    QCOMPARE(tvktest::Hex(window->preview().Shown()), tvktest::Hex(tvk::DisplayFrame{}));

    window->findChild<QComboBox*>(QStringLiteral("PNum"))->lineEdit()->setText(PtyPath());
    window->findChild<QPushButton*>(QStringLiteral("BOpen"))->click();
    window->findChild<QCheckBox*>(QStringLiteral("Send"))->setChecked(true);
    // No tick comes between the click and this check: the status line must follow the port and the
    // check box by itself.
    QCOMPARE(window->preview().Status(),
             QStringLiteral("Порт %1 открыт. Отображение включено.").arg(PtyPath()));

    auto* position = window->findChild<QLabel*>(QStringLiteral("PositionValue"));
    QCOMPARE(position->text(), QStringLiteral("0"));
    window->findChild<QScrollBar*>(QStringLiteral("ofst"))->setValue(17);
    QCOMPARE(position->text(), QStringLiteral("17"));
}

// The icon is shown from the start, so that a desktop panel that comes later docks it.
void ClockWindowTest::trayIconIsShownWithoutANotificationArea() {
    if (QSystemTrayIcon::isSystemTrayAvailable()) QSKIP("this desktop has a notification area");
    // Without FormCreate: the icon must already be there once the window is constructed.
    TForm1 window;
    auto* tray = window.findChild<QSystemTrayIcon*>(QStringLiteral("Tray"));
    QVERIFY(tray != nullptr);
    QVERIFY(tray->isVisible());
    QCOMPARE(tray->toolTip(), window.windowTitle());
}

void ClockWindowTest::minimizingHidesInTrayWhenThereIsOne() {
    auto window = StartClock<ClockWithTrayArea>(PtyPath());
    window->showMinimized();
    // Polled, because the hide may come only once the event loop runs.
    QTRY_VERIFY(!window->isVisible());

    auto* tray = window->findChild<QSystemTrayIcon*>(QStringLiteral("Tray"));
    QVERIFY(tray != nullptr);
    QVERIFY(!tray->icon().isNull());
    emit tray->activated(QSystemTrayIcon::Trigger);  // a single click does nothing
    QVERIFY(!window->isVisible());
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(window->isVisible());
    // Being visible isn't enough, since a minimized window counts as visible too.
    QVERIFY(!window->isMinimized());
}

void ClockWindowTest::minimizingIsOrdinaryWithoutTray_data() {
    QTest::addColumn<bool>("trayArea");
    QTest::addColumn<bool>("iconShown");
    // Each row lacks one of the two conditions for hiding, so neither the icon nor the area alone
    // may be enough.
    QTest::newRow("no notification area") << false << true;
    // The area is there but the icon is not in it: hiding would leave nothing to click.
    QTest::newRow("icon not shown") << true << false;
}

void ClockWindowTest::minimizingIsOrdinaryWithoutTray() {
    QFETCH(bool, trayArea);
    QFETCH(bool, iconShown);
    // Held by the base type so that both kinds fit; QObject's virtual destructor makes deleting
    // through it sound.
    std::unique_ptr<TForm1> window;
    if (trayArea) {
        window = StartClock<ClockWithTrayArea>(PtyPath());
    } else {
        window = StartClock(PtyPath());
    }
    window->findChild<QSystemTrayIcon*>(QStringLiteral("Tray"))->setVisible(iconShown);
    window->showMinimized();
    // Gives a late hide time to happen; checked at once, the window could pass before it vanished.
    QTest::qWait(50);
    QVERIFY(window->isVisible());
    QVERIFY(window->isMinimized());
}

// Supplies main() with the application object. The moc output is included after it because a
// Q_OBJECT class defined in a .cpp file has no header for moc's code to include.
QTEST_MAIN(ClockWindowTest)
#include "clock_window_test.moc"
