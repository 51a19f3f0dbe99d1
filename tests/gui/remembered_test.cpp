// What the clock, the live text and the ticker start with, from a settings file in a temporary
// folder and their command lines read as their programs read them; what they remember once
// closed; and that start-up opens the port remembered. On the offscreen platform.

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>
#include <fstream>
#include <functional>
#include <memory>

#include "clock_command_line.h"
#include "clock_window.h"
#include "live_command_line.h"
#include "live_window.h"
#include "tvk/port.h"
#include "tvkgui/remembered.h"
#include "tvktest/display_rig.h"
#include "tvktest/temp_dir.h"
#include "tvkticker/command_line.h"

namespace {

// A window made as its program's main() makes it.
struct Window {
    // Owns the form. Null when the options were refused, so a test checks it before use where that
    // can happen.
    std::unique_ptr<QWidget> widget;
    // Calls FormCreate through a plain pointer to the form that `widget` owns, so it may run only
    // while `widget` lives. It is empty when there is no window.
    std::function<void()> formCreate;
};

// Keeps the form's own type for the FormCreate call: the widget is held as a QWidget, through
// which the forms' FormCreate cannot be reached.
template <typename Form>
Window Made(std::unique_ptr<Form> form) {
    // Taken before the move, which leaves `form` null. The form itself stays where it is, so the
    // pointer holds.
    Form* made = form.get();
    return {std::move(form), [made] { made->FormCreate(); }};
}

// `program`'s window from its `options` and what `memory` holds, asking and telling through
// `prompts`; no window when the options are refused.
Window MakeWindow(const QString& program, QStringList options, const tvkgui::Memory& memory,
                  const tvkgui::Prompts& prompts = {}) {
    // The parsers get the list as QCoreApplication::arguments() would give it, with the program's
    // name first.
    options.prepend(program);
    tvkgui::Remembered given;
    if (program == QStringLiteral("tvkclock")) {
        // A true result means the options were refused. Otherwise `given` holds what they set, and
        // StartSettings joins it with what `memory` holds.
        if (tvkclock::ReadClockArguments(options, given)) return {};
        return Made(std::make_unique<tvkclock::TForm1>(
            tvkgui::StartSettings<tvkclock::ClockSettings>(memory, given), prompts));
    }
    if (program == QStringLiteral("tvklive")) {
        if (tvklive::ReadLiveArguments(options, given)) return {};
        return Made(std::make_unique<tvklive::TForm1>(
            tvkgui::StartSettings<tvklive::LiveSettings>(memory, given), prompts));
    }
    // A name other than the two above ends here, so a mistyped program name in a test row makes a
    // ticker. The ticker's parser reports a refusal as a text in `problem` instead of by its
    // result.
    const tvkticker::TickerCommandLine commandLine = tvkticker::ParseTickerArguments(options);
    if (!commandLine.problem.isEmpty()) return {};
    return Made(std::make_unique<tvkticker::TForm1>(tvkticker::StartSettings(memory, commandLine),
                                                    prompts));
}

// The remembered values as a window shows them, alike for the three windows.
struct Shown {
    QString port;
    int number = 0;       // the clock's position, the ticker's speed; the live text has none
    bool ticked = false;  // the clock's display output, the live text's centring; not the ticker
};

// Finds the bar by object name and type together, so renaming it in a window makes it vanish here.
// The live text has neither name and gives null, which callers must allow for.
QAbstractSlider* NumberBar(const QWidget& window) {
    for (const char* name : {"ofst", "SpeedBar"}) {
        if (auto* bar = window.findChild<QAbstractSlider*>(QString::fromLatin1(name))) return bar;
    }
    return nullptr;
}

// As NumberBar does: the clock has "Send", the live text "Center", and the ticker gives null.
QCheckBox* TickBox(const QWidget& window) {
    for (const char* name : {"Send", "Center"}) {
        if (auto* box = window.findChild<QCheckBox*>(QString::fromLatin1(name))) return box;
    }
    return nullptr;
}

// A control the window lacks leaves its field at the default, which is why rows for the live text
// expect 0 and rows for the ticker expect false. The port box is taken for granted: a window
// without "PNum" would crash the test.
Shown ShownIn(const QWidget& window) {
    Shown shown;
    // The text and not the list entry, since the port may be one that is not in the list.
    shown.port = window.findChild<QComboBox*>(QStringLiteral("PNum"))->currentText();
    if (const QAbstractSlider* bar = NumberBar(window)) shown.number = bar->value();
    if (const QCheckBox* box = TickBox(window)) shown.ticked = box->isChecked();
    return shown;
}

// Sets the values as the user would, and moves the window.
void Change(QWidget& window, const Shown& values, QPoint place) {
    // A combo box has a line edit only while it is editable, so this needs the port box to stay
    // so.
    QLineEdit* port = window.findChild<QComboBox*>(QStringLiteral("PNum"))->lineEdit();
    // The typed keys replace the selection. Without it they would be added to the port already
    // there, as in "COM1COM7".
    port->selectAll();
    QTest::keyClicks(port, values.port);
    // A bar draws the value into its range, so a test must pass one inside it to find the same
    // value later.
    if (QAbstractSlider* bar = NumberBar(window)) bar->setValue(values.number);
    // click() flips the box and sends the signals a user's click sends, so it is called only when
    // the state differs. A second click would undo the first.
    if (QCheckBox* box = TickBox(window); box && box->isChecked() != values.ticked) box->click();
    window.move(place);
}

// A settings file holding `lines` ("key=value") as a user's file would.
QString SettingsFile(const tvktest::TempDir& dir, const QStringList& lines) {
    // QSettings keeps keys that have no group under [General] in an INI file, hence the header
    // written below.
    const auto path = dir / "settings.conf";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before its path is handed out. With no lines the file holds just the header.
    std::ofstream(path) << "[General]\n" << lines.join(QLatin1Char('\n')).toStdString() << '\n';
    return QString::fromStdString(path.string());
}

QStringList Words(std::initializer_list<const char*> words) {
    QStringList list;
    for (const char* word : words) list << QString::fromUtf8(word);
    return list;
}

}  // namespace

// A slot that has a partner ending in _data runs once for each row the partner adds, with a new
// folder and new windows each time.
class RememberedTest : public QObject {
    Q_OBJECT

  private slots:
    // The tests close windows and go on to make others. By default closing the last visible window
    // asks the application to quit.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    void storedValueOrOptionStarts_data();
    void storedValueOrOptionStarts();
    void whatTheUserLeftIsThereNextRun_data();
    void whatTheUserLeftIsThereNextRun();
    void nothingIsKeptWithoutASettingsFile();
    void startUpOpensThePortRemembered_data();
    void startUpOpensThePortRemembered();
};

// Each row gives the settings lines and the options, then the port, number and tick the window
// must show. An option beats a stored value, a stored value beats the default, and this is settled
// for each value by itself.
void RememberedTest::storedValueOrOptionStarts_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("ticked");

    const QString clock = QStringLiteral("tvkclock");
    QTest::newRow("clock: nothing stored")
        << clock << Words({}) << Words({}) << "COM1" << 0 << false;
    QTest::newRow("clock: stored only")
        << clock << Words({"port=/dev/ttyUSB0", "position=21", "send=true"}) << Words({})
        << "/dev/ttyUSB0" << 21 << true;
    QTest::newRow("clock: options only")
        << clock << Words({}) << Words({"--port", "/dev/ttyACM0", "--position", "5", "--send"})
        << "/dev/ttyACM0" << 5 << true;
    // Position 0 is given on purpose: it must beat the stored 21, so a zero option may not be
    // taken for a missing one.
    QTest::newRow("clock: options win")
        << clock << Words({"port=/dev/ttyUSB0", "position=21", "send=false"})
        << Words({"--port", "/dev/ttyACM0", "--position", "0", "--send"}) << "/dev/ttyACM0" << 0
        << true;
    // A tick turned off by an option has to be told from no option at all. Here --no-send beats
    // the stored true, while port and position still come from the file.
    QTest::newRow("clock: --no-send over a stored send")
        << clock << Words({"port=/dev/ttyUSB0", "position=21", "send=true"}) << Words({"--no-send"})
        << "/dev/ttyUSB0" << 21 << false;
    QTest::newRow("clock: one option, the rest stored")
        << clock << Words({"port=/dev/ttyUSB0", "position=21", "send=true"})
        << Words({"--position", "3"}) << "/dev/ttyUSB0" << 3 << true;
    // Each unusable value falls back to its own default: the empty port to COM1, "abc" to 0,
    // "perhaps" to unticked. The unreadable geometry must not keep the window from being made.
    QTest::newRow("clock: malformed")
        << clock
        << Words({"port=", "position=abc", "send=perhaps", "geometry=@ByteArray(not a place)"})
        << Words({}) << "COM1" << 0 << false;
    // A number beyond the end goes to that end and not to the default: 999 becomes MaxPosition,
    // where a word would give 0.
    QTest::newRow("clock: position past the bar") << clock << Words({"position=999"}) << Words({})
                                                  << "COM1" << tvkclock::MaxPosition << false;
    QTest::newRow("clock: position before the bar")
        << clock << Words({"position=-5"}) << Words({}) << "COM1" << 0 << false;

    const QString live = QStringLiteral("tvklive");
    QTest::newRow("live: nothing stored") << live << Words({}) << Words({}) << "COM1" << 0 << false;
    QTest::newRow("live: stored only") << live << Words({"port=/dev/ttyS1", "centred=true"})
                                       << Words({}) << "/dev/ttyS1" << 0 << true;
    QTest::newRow("live: option only")
        << live << Words({}) << Words({"--port", "COM3"}) << "COM3" << 0 << false;
    // The option replaces the port alone, and the stored centring stays ticked.
    QTest::newRow("live: option wins") << live << Words({"port=/dev/ttyS1", "centred=true"})
                                       << Words({"--port", "COM3"}) << "COM3" << 0 << true;
    // A 2 does not count as true, so the box stays unticked.
    QTest::newRow("live: malformed")
        << live << Words({"centred=2", "port="}) << Words({}) << "COM1" << 0 << false;

    const QString ticker = QStringLiteral("tvkticker");
    // The ticker's default speed is 1 and not 0, so its rows can tell a default from a zero.
    QTest::newRow("ticker: nothing stored")
        << ticker << Words({}) << Words({}) << "COM1" << 1 << false;
    QTest::newRow("ticker: stored only") << ticker << Words({"port=/dev/ttyUSB0", "speed=7"})
                                         << Words({}) << "/dev/ttyUSB0" << 7 << false;
    QTest::newRow("ticker: options only")
        << ticker << Words({}) << Words({"--port", "COM2", "--speed", "4"}) << "COM2" << 4 << false;
    // Speed 0 from the option wins over both the stored 7 and the default 1.
    QTest::newRow("ticker: options win")
        << ticker << Words({"port=/dev/ttyUSB0", "speed=7"})
        << Words({"--port", "COM2", "--speed", "0"}) << "COM2" << 0 << false;
    // The result is the default 1. A plain toInt() of "abc" would give 0, so the failed conversion
    // has to be noticed.
    QTest::newRow("ticker: speed in words")
        << ticker << Words({"speed=abc"}) << Words({}) << "COM1" << 1 << false;
    QTest::newRow("ticker: speed past the bar")
        << ticker << Words({"speed=99"}) << Words({}) << "COM1" << tvkticker::MaxSpeed << false;
}

void RememberedTest::storedValueOrOptionStarts() {
    QFETCH(QString, program);
    QFETCH(QStringList, stored);
    QFETCH(QStringList, options);
    QFETCH(QString, port);
    QFETCH(int, number);
    QFETCH(bool, ticked);
    const tvktest::TempDir dir;
    // formCreate is not run here: the values must be in place once the form is constructed.
    const Window window =
        MakeWindow(program, options, tvkgui::Memory::InFile(SettingsFile(dir, stored)));
    QVERIFY(window.widget);

    const Shown shown = ShownIn(*window.widget);
    QCOMPARE(shown.port, port);
    QCOMPARE(shown.number, number);
    QCOMPARE(shown.ticked, ticked);
}

// The values differ from the defaults wherever the window has the control, so a window that forgot
// them would fail. The live text's 0 and the ticker's false stand for controls they lack.
void RememberedTest::whatTheUserLeftIsThereNextRun_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("clock") << "tvkclock"
                           << "/dev/ttyUSB3" << 40 << true;
    QTest::newRow("live") << "tvklive"
                          << "/dev/ttyACM2" << 0 << true;
    QTest::newRow("ticker") << "tvkticker"
                            << "COM7" << 6 << false;
}

void RememberedTest::whatTheUserLeftIsThereNextRun() {
    QFETCH(QString, program);
    QFETCH(QString, port);
    QFETCH(int, number);
    QFETCH(bool, ticked);
    const tvktest::TempDir dir;
    const QString file = SettingsFile(dir, {});
    const QPoint place(130, 70);
    {
        // This window is closed and destroyed at the end of the block, before the next one is
        // made, so the file is the one thing that can carry the values over.
        const Window first = MakeWindow(program, {}, tvkgui::Memory::InFile(file));
        first.widget->show();
        Change(*first.widget, Shown{port, number, ticked}, place);
        // close() returns false when the window refuses to close, and then there would be no point
        // in looking for what it left.
        QVERIFY(first.widget->close());
    }

    const Window next = MakeWindow(program, {}, tvkgui::Memory::InFile(file));
    next.widget->show();
    const Shown shown = ShownIn(*next.widget);
    QCOMPARE(shown.port, port);
    QCOMPARE(shown.number, number);
    QCOMPARE(shown.ticked, ticked);
    QCOMPARE(next.widget->pos(), place);
}

// A Memory made without a file keeps nothing: COM9 is typed in the first window, yet the next one
// starts with the default COM1.
void RememberedTest::nothingIsKeptWithoutASettingsFile() {
    for (const char* program : {"tvkclock", "tvklive", "tvkticker"}) {
        const QString name = QString::fromLatin1(program);
        {
            const Window first = MakeWindow(name, {}, tvkgui::Memory());
            first.widget->show();
            Change(*first.widget, Shown{QStringLiteral("COM9"), 2, true}, QPoint(50, 40));
            QVERIFY(first.widget->close());
        }
        const Window next = MakeWindow(name, {}, tvkgui::Memory());
        QCOMPARE(ShownIn(*next.widget).port, QStringLiteral("COM1"));
    }
}

void RememberedTest::startUpOpensThePortRemembered_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("stored");  // "line", "missing": the rig's port, or one not there
    QTest::addColumn<QStringList>("options");  // "line" stands for the rig's port
    QTest::addColumn<bool>("opened");
    // These two rows need no further option, while the ticker's rows pass --start to have the port
    // opened at once.
    for (const char* program : {"tvkclock", "tvklive"}) {
        QTest::addRow("%s: stored", program) << program << "line" << Words({}) << true;
        QTest::addRow("%s: stored port missing", program)
            << program << "missing" << Words({}) << false;
        QTest::addRow("%s: option wins", program)
            << program << "missing" << Words({"--port", "line"}) << true;
    }
    QTest::newRow("ticker: stored, started at once") << "tvkticker"
                                                     << "line" << Words({"--start"}) << true;
    QTest::newRow("ticker: stored port missing") << "tvkticker"
                                                 << "missing" << Words({"--start"}) << false;
}

// Makes the window with a stored port that is either the rig's or a missing one, runs its
// start-up, and then judges by whether the rig's port is taken and by the errors shown.
void RememberedTest::startUpOpensThePortRemembered() {
    QFETCH(QString, program);
    QFETCH(QString, stored);
    QFETCH(QStringList, options);
    QFETCH(bool, opened);
    tvktest::DisplayRig rig(tvktest::NumberedTable());
    // Any word but "line" gives the missing port.
    const QString storedPort =
        stored == QStringLiteral("line") ? rig.PortName() : rig.MissingPort();
    // This replaces the word inside every string, not just whole strings, so an option whose own
    // name contains "line" would be changed too.
    options.replaceInStrings(QStringLiteral("line"), rig.PortName());
    tvkgui::Prompts prompts = rig.Prompts();
    // Plain messages go to the same list as the errors, so the checks below see whichever way a
    // window reports. It must be set before MakeWindow, which passes the prompts to the form.
    prompts.showMessage = [&](const QString& text) { rig.errors << text; };

    const Window window = MakeWindow(
        program, options,
        tvkgui::Memory::InFile(SettingsFile(rig.folder, {QStringLiteral("port=") + storedPort})),
        prompts);
    window.formCreate();
    window.widget->show();

    // The window holds the port it opened, which no one else can open meanwhile.
    const auto portBusy = [&] {
        // Tries to open the port itself, and a failure counts as busy. The port it gets on success
        // is a temporary that ends with this statement, so one try does not stand in the way of
        // the next.
        return !tvk::OpenDisplayPort(rig.line.PortName(), tvk::PortBaudRate).IsOpen();
    };
    if (opened) {
        // The check is repeated while events are processed, so the port may also be opened some
        // time after the window is shown.
        QTRY_VERIFY(portBusy());
        QCOMPARE(rig.errors, QStringList());
    } else {
        // Waits for one report. It must name the missing port, and the rig's port must still be
        // free, so the window has not turned to another port instead.
        QTRY_COMPARE(rig.errors.size(), 1);
        QVERIFY2(rig.errors.front().contains(rig.MissingPort()), qPrintable(rig.errors.front()));
        QVERIFY(!portBusy());
    }
}

QTEST_MAIN(RememberedTest)
#include "remembered_test.moc"
