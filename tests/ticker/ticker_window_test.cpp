// The ticker window on the offscreen platform. It opens a real pseudo-terminal as its port, but
// its frames are recorded instead of written, so that they come as fast as the timer ticks; one
// test sends down the real line end to end. The frames sent are compared with what the scroller
// engine, stepped on its own, says the line must carry.

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "tvk/files.h"
#include "tvk/port.h"
#include "tvkgui/send_preview.h"
#include "tvktest/pseudo_terminal.h"
#include "tvktest/recording_ports.h"
#include "tvktest/temp_dir.h"
#include "tvkticker/command_line.h"
#include "tvkticker/running_picture.h"
#include "tvkticker/ticker_window.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tvk::FrameColumns;
using tvkticker::TForm1;

// A picture whose columns are all lit and tell apart.
std::string Picture(std::size_t columns, int first = 1) {
    std::string picture(columns, '\0');
    for (std::size_t k = 0; k < columns; ++k) picture[k] = static_cast<char>((first + k) % 255 + 1);
    return picture;
}

QString ToQString(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

QStringList Words(std::initializer_list<const char*> words) {
    QStringList list;
    for (const char* word : words) list << QString::fromUtf8(word);
    return list;
}

// The engine on its own, stepped as the window must step it: the bytes the line has to carry.
class ExpectedLine {
  public:
    explicit ExpectedLine(const std::filesystem::path& picture) {
        const tvk::File file = tvk::OpenFile(picture, "rb");
        if (!file ||
            tvkticker::LoadRunningPicture(line_, file.get()) != tvkticker::LoadResult::Loaded) {
            qFatal("cannot load the expected picture");
        }
    }
    void Send(int frames, int speed) {
        for (int i = 0; i < frames; ++i) {
            bytes_.append(line_.frame.begin(), line_.frame.end());
            tvk::StepTicker(line_, speed);
        }
    }
    void Stop() { tvk::ResetTicker(line_); }
    const std::string& Bytes() const { return bytes_; }

  private:
    tvk::TickerState line_;
    std::string bytes_;
};

// Empty when the streams are equal, else where they part.
QString Difference(const std::string& expected, const std::string& received) {
    const std::size_t common = std::min(expected.size(), received.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (expected[i] != received[i]) {
            return QStringLiteral("frame %1, column %2: expected %3, received %4")
                .arg(i / FrameColumns)
                .arg(i % FrameColumns)
                .arg(static_cast<unsigned char>(expected[i]))
                .arg(static_cast<unsigned char>(received[i]));
        }
    }
    if (expected.size() != received.size()) {
        return QStringLiteral("expected %1 bytes, received %2")
            .arg(expected.size())
            .arg(received.size());
    }
    return {};
}

// Fails the test, naming the first frame that differs, unless the line carried what was expected.
#define VERIFY_LINE_CARRIED(expected, received)                        \
    do {                                                               \
        const QString difference = Difference((expected), (received)); \
        QVERIFY2(difference.isEmpty(), qPrintable(difference));        \
    } while (false)

// Answers the modal boxes that come up while it lives: notes what each showed and closes it, once
// `mayClose` (by default at once) agrees.
class ModalAnswerer {
  public:
    struct Box {
        QString title;
        QString text;
        QStringList nameFilters;  // of a file dialog
        QString fileName;         // typed into a file dialog
    };

    explicit ModalAnswerer(std::function<bool()> mayClose = [] { return true; })
        : mayClose_(std::move(mayClose)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start(10);
    }

    QList<Box> boxes;

  private:
    void Answer() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !mayClose_()) return;
        Box box{modal->windowTitle(), {}, {}, {}};
        if (auto* message = qobject_cast<QMessageBox*>(modal)) {
            box.text = message->text();
            message->done(QMessageBox::Ok);
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            box.nameFilters = dialog->nameFilters();
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
                box.fileName = name->text();
            }
            dialog->reject();
        } else {
            modal->close();
        }
        boxes.append(box);
    }

    std::function<bool()> mayClose_;
    QTimer timer_;
};

// Runs the event loop one pass at a time, so that the test acts between two ticks, until
// `frames` frames have been sent in all, as `received` tells after `collect`. False when they do
// not come in time.
template <typename Collect, typename Received>
bool RunUntilFrames(int frames, Collect collect, Received received) {
    const auto deadline = Clock::now() + 2s + frames * 150ms;
    while (received().size() < static_cast<std::size_t>(frames) * FrameColumns) {
        if (Clock::now() > deadline) return false;
        QCoreApplication::processEvents();
        collect();
    }
    return true;
}

template <typename Collect>
void RunFor(std::chrono::milliseconds time, Collect collect) {
    const auto end = Clock::now() + time;
    while (Clock::now() < end) {
        QCoreApplication::processEvents();
        collect();
    }
}

// The same, reading what arrives on a real line.
bool RunUntilFrames(tvktest::PseudoTerminal& line, int frames) {
    return RunUntilFrames(
        frames, [&] { line.Collect(2ms); },
        [&]() -> const std::string& { return line.Received(); });
}

void RunFor(tvktest::PseudoTerminal& line, std::chrono::milliseconds time) {
    RunFor(time, [&] { line.Collect(2ms); });
}

// The window with a picture loaded and a pseudo-terminal in its port box, whose frames are
// recorded, and beside it the engine that says what the line must carry.
class Rig {
  public:
    Rig() : picturePath(dir.Write("line.tvk", Picture(40))), expected(picturePath) {
        if (!form.LoadPicture(ToQString(picturePath))) qFatal("cannot load the picture");
        form.show();
    }

    void Click(const char* button) {
        QTest::mouseClick(form.findChild<QPushButton*>(QString::fromLatin1(button)),
                          Qt::LeftButton);
    }
    void Start(int speed) {
        SetSpeed(speed);
        Click("BStartPause");
    }
    // Lets `frames` more frames arrive, then pauses the line and collects the last bytes sent.
    // False when the frames do not come in time.
    bool PauseAfter(int frames) {
        const bool arrived = RunUntilFrames(FramesReceived() + frames);
        Click("BStartPause");
        RunFor(50ms);
        return arrived;
    }
    void SetSpeed(int speed) {
        form.findChild<QSlider*>(QStringLiteral("SpeedBar"))->setValue(speed);
    }

    bool RunUntilFrames(int frames) {
        return ::RunUntilFrames(
            frames, [] { std::this_thread::sleep_for(1ms); }, [this] { return Received(); });
    }
    void RunFor(std::chrono::milliseconds time) {
        ::RunFor(time, [] { std::this_thread::sleep_for(1ms); });
    }

    // Every frame sent so far, one after another.
    std::string Received() const {
        std::string bytes;
        for (const tvk::DisplayFrame& frame : ports.Sent())
            bytes.append(frame.begin(), frame.end());
        return bytes;
    }
    int FramesReceived() const { return static_cast<int>(Received().size() / FrameColumns); }

    // Whether the port is free for someone else: ports open without sharing.
    bool PortFree() const {
        tvk::DisplayPort probe = tvk::OpenDisplayPort(line.PortName(), tvk::PortBaudRate);
        return probe.IsOpen();
    }
    // After a pause or a stop: whether the line stays quiet for `time` with its port free.
    bool QuietAndFree(std::chrono::milliseconds time) {
        const std::size_t before = Received().size();
        RunFor(time);
        return Received().size() == before && PortFree();
    }

    tvktest::TempDir dir;
    tvktest::PseudoTerminal line;
    tvktest::RecordingPorts ports;
    std::filesystem::path picturePath;
    ExpectedLine expected;
    QString chosenFile;  // what the file chooser answers
    TForm1 form{
        tvkticker::TickerSettings{.port = QString::fromStdString(line.PortName()), .file = {}},
        Prompts()};

  private:
    // Boxes stay real, for the tests to see what they say.
    tvkgui::Prompts Prompts() {
        tvkgui::Prompts prompts;
        prompts.chooseOpenFile = [this] { return chosenFile; };
        prompts.openSink = ports.Opener();
        return prompts;
    }
};

std::string Frame(const std::string& stream, int index) {
    return stream.substr(static_cast<std::size_t>(index) * FrameColumns, FrameColumns);
}

const std::string DarkFrame(FrameColumns, '\0');

}  // namespace

class TickerWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase() { QApplication::setApplicationName(QStringLiteral("Tarvik")); }

    void controls_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("BOpen") << "QPushButton"
                               << "Загрузить данные";
        QTest::newRow("BStartPause") << "QPushButton"
                                     << "Старт/Пауза";
        QTest::newRow("BStop") << "QPushButton"
                               << "Стоп";
        QTest::newRow("StaticText1") << "QLabel"
                                     << "Скорость бегущей строки:";
        QTest::newRow("StaticText2") << "QLabel"
                                     << "Порт:";
        QTest::newRow("PNum") << "tvkgui::PortBox"
                              << "COM1";
    }
    void controls() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        TForm1 form;
        auto* control = form.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(control != nullptr);
        QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
        const char* shown = qobject_cast<QComboBox*>(control) ? "currentText" : "text";
        QCOMPARE(control->property(shown).toString(), text);
    }

    void windowAtStartUp() {
        TForm1 form;
        QCOMPARE(form.windowTitle(), QStringLiteral("Бегущая строка Tarvik"));
        // Fixed: the designed 443 x 116 and, below it, the strip of what was sent.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QCOMPARE(form.minimumSize().width(), 443);
        const int stripHeight =
            form.findChild<QWidget*>(QStringLiteral("Preview"))->sizeHint().height();
        QVERIFY(form.minimumSize().height() >= 116 + stripHeight);
        auto* speed = form.findChild<QSlider*>(QStringLiteral("SpeedBar"));
        QCOMPARE(speed->orientation(), Qt::Horizontal);
        QCOMPARE(speed->minimum(), 0);
        QCOMPARE(speed->maximum(), 10);
        QCOMPARE(speed->value(), 1);
        QCOMPARE(speed->tickInterval(), 1);
        QCOMPARE(speed->tickPosition(), QSlider::TicksBelow);
        auto* timer = form.findChild<QTimer*>(QStringLiteral("T"));
        QCOMPARE(timer->interval(), 10);
        QVERIFY(!timer->isActive());
        QVERIFY(!form.PortOpen());
        QCOMPARE(tvk::TickerLength(form.Line()), std::size_t{0});
        QCOMPARE(form.preview().Status(),
                 QStringLiteral("Остановлено. Картинка не загружена. Порт закрыт."));
    }

    // The status line follows the line through its states; the strip shows the last frame sent
    // and keeps it while the line is paused or stopped, as the board does; the speed bar shows
    // its number.
    void statusLineAndStrip() {
        Rig rig;
        const QString picture = QStringLiteral("Картинка line.tvk, 40 столбцов.");
        const QString port = QString::fromStdString(rig.line.PortName());
        QCOMPARE(rig.form.preview().Status(),
                 QStringLiteral("Остановлено. %1 Порт закрыт.").arg(picture));

        rig.Start(7);
        QCOMPARE(rig.form.findChild<QLabel*>(QStringLiteral("SpeedValue"))->text(),
                 QStringLiteral("7"));
        QCOMPARE(rig.form.preview().Status(),
                 QStringLiteral("Идёт. %1 Порт %2 открыт.").arg(picture, port));
        QVERIFY(rig.PauseAfter(3));
        QCOMPARE(rig.form.preview().Status(),
                 QStringLiteral("Пауза. %1 Порт закрыт.").arg(picture));
        const std::string received = rig.Received();
        const std::string last = Frame(received, rig.FramesReceived() - 1);
        const tvk::DisplayFrame& shown = rig.form.preview().Shown();
        QCOMPARE(std::string(shown.begin(), shown.end()), last);

        rig.Click("BStop");
        QCOMPARE(rig.form.preview().Status(),
                 QStringLiteral("Остановлено. %1 Порт закрыт.").arg(picture));
        QCOMPARE(std::string(shown.begin(), shown.end()), last);
    }

    // The speed is read afresh at every tick; a bar moved to 0 repeats the same frame.
    void startSendsTheEngineCuts_data() {
        QTest::addColumn<int>("speedAtStart");
        QTest::addColumn<int>("framesAtStart");
        QTest::addColumn<int>("speedLater");
        QTest::addColumn<int>("framesLater");
        QTest::newRow("speed 1") << 1 << 5 << 1 << 0;
        QTest::newRow("speed 10") << 10 << 5 << 10 << 0;
        QTest::newRow("bar moved to 0") << 10 << 3 << 0 << 3;
        QTest::newRow("bar moved from 2 to 7") << 2 << 2 << 7 << 3;
    }
    void startSendsTheEngineCuts() {
        QFETCH(int, speedAtStart);
        QFETCH(int, framesAtStart);
        QFETCH(int, speedLater);
        QFETCH(int, framesLater);
        Rig rig;
        rig.Start(speedAtStart);
        QVERIFY(rig.form.Running());
        QVERIFY(rig.RunUntilFrames(framesAtStart));
        const int before = rig.FramesReceived();
        rig.SetSpeed(speedLater);
        QVERIFY(rig.PauseAfter(framesLater));

        rig.expected.Send(before, speedAtStart);
        rig.expected.Send(rig.FramesReceived() - before, speedLater);
        VERIFY_LINE_CARRIED(rig.expected.Bytes(), rig.Received());
    }

    void pauseResumesWhereItPaused() {
        Rig rig;
        rig.Start(10);
        QVERIFY(rig.RunUntilFrames(3));
        QVERIFY(!rig.PortFree());
        rig.Click("BStartPause");
        QVERIFY(!rig.form.Running());
        QVERIFY(rig.QuietAndFree(300ms));

        rig.Click("BStartPause");
        QVERIFY(rig.PauseAfter(3));

        rig.expected.Send(rig.FramesReceived(), 10);
        VERIFY_LINE_CARRIED(rig.expected.Bytes(), rig.Received());
    }

    void stopSendsTheStaleFrameThenTheLineFromItsStart() {
        Rig rig;
        rig.Start(10);
        QVERIFY(rig.RunUntilFrames(4));
        rig.Click("BStop");
        QVERIFY(!rig.form.Running());
        QCOMPARE(rig.form.Line().position, std::size_t{0});
        QVERIFY(rig.QuietAndFree(200ms));
        const int stopped = rig.FramesReceived();

        rig.Click("BStartPause");
        QVERIFY(rig.PauseAfter(3));

        QVERIFY(Frame(rig.Received(), stopped) != DarkFrame);     // the cut made before the stop
        QCOMPARE(Frame(rig.Received(), stopped + 1), DarkFrame);  // the lead-in at position 0
        rig.expected.Send(stopped, 10);
        rig.expected.Stop();
        rig.expected.Send(rig.FramesReceived() - stopped, 10);
        VERIFY_LINE_CARRIED(rig.expected.Bytes(), rig.Received());
    }

    void failedStartTellsOnceAndSendsNothing_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no such device") << "no such device"
                                        << "Нет такого устройства.";
        QTest::newRow("port busy") << "port busy"
                                   << "Порт занят другой программой.";
        QTest::newRow("not a terminal") << "not a terminal"
                                        << "Это не последовательный порт.";
        QTest::newRow("empty name") << ""
                                    << "Нет такого устройства.";
    }
    void failedStartTellsOnceAndSendsNothing() {
        QFETCH(QString, port);
        QFETCH(QString, reason);
        Rig rig;
        tvk::DisplayPort holder;
        const auto plainFile = rig.dir.Write("plain-file", "");
        QString name;
        if (port == QStringLiteral("no such device")) name = ToQString(rig.dir / "ttyGone");
        if (port == QStringLiteral("not a terminal")) name = ToQString(plainFile);
        if (port == QStringLiteral("port busy")) {
            holder = tvk::OpenDisplayPort(rig.line.PortName(), tvk::PortBaudRate);
            QVERIFY(holder.IsOpen());
            name = QString::fromStdString(rig.line.PortName());
        }
        rig.form.findChild<QComboBox*>(QStringLiteral("PNum"))->lineEdit()->setText(name);

        ModalAnswerer answerer;
        rig.Click("BStartPause");
        QVERIFY(!rig.form.Running());
        rig.RunFor(300ms);

        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes[0].title, QStringLiteral("Tarvik"));
        // The window's own first line, then the port as typed and why.
        QCOMPARE(answerer.boxes[0].text,
                 QStringLiteral("Не удалось открыть порт.\n%1: %2").arg(name, reason));
        QCOMPARE(
            rig.form.preview().Status(),
            QStringLiteral("Остановлено. Картинка line.tvk, 40 столбцов. Порт %1 не открыт. %2")
                .arg(name, reason));
        QVERIFY(!rig.form.Running());
        QVERIFY(!rig.form.PortOpen());
        QCOMPARE(rig.form.Line().position, std::size_t{0});
        QCOMPARE(rig.Received().size(), std::size_t{0});
        QCOMPARE(std::filesystem::file_size(plainFile), std::uintmax_t{0});
    }

    void openAnswers_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("totalAfter");
        QTest::newRow("cancelled") << "" << false << 40 + FrameColumns;
        QTest::newRow("picture") << "new.tvk" << false << 7 + FrameColumns;
        QTest::newRow("missing file") << "gone.tvk" << true << 40 + FrameColumns;
        QTest::newRow("folder") << "folder.tvk" << true << 40 + FrameColumns;
        QTest::newRow("no permission") << "locked.tvk" << true << 40 + FrameColumns;
        // Nobody writes to it: opening it for reading must not wait.
        QTest::newRow("fifo") << "fifo.tvk" << true << 40 + FrameColumns;
    }
    void openAnswers() {
        QFETCH(QString, chosen);
        QFETCH(bool, refused);
        QFETCH(int, totalAfter);
        Rig rig;
        rig.dir.Write("new.tvk", Picture(7));
        std::filesystem::create_directory(rig.dir / "folder.tvk");
        QCOMPARE(mkfifo((rig.dir / "fifo.tvk").c_str(), 0666), 0);
        const auto locked = rig.dir.Write("locked.tvk", Picture(3));
        std::filesystem::permissions(locked, std::filesystem::perms::none);
        if (chosen == QStringLiteral("locked.tvk") && geteuid() == 0)
            QSKIP("permissions do not hold for root");

        const QString path =
            chosen.isEmpty() ? QString() : ToQString(rig.dir / chosen.toStdString());
        rig.chosenFile = path;
        ModalAnswerer answerer;
        rig.Click("BOpen");

        QCOMPARE(answerer.boxes.size(), refused ? 1 : 0);
        if (refused) {
            QCOMPARE(answerer.boxes[0].title, QStringLiteral("Ошибка"));
            QVERIFY2(answerer.boxes[0].text.contains(QDir::toNativeSeparators(path)),
                     qPrintable(answerer.boxes[0].text));
        }
        QCOMPARE(tvk::TickerLength(rig.form.Line()), std::size_t(totalAfter));
    }

    // While the error box is up the line goes on with the picture it had.
    void refusedFileLeavesTheLineRunning() {
        Rig rig;
        rig.chosenFile = ToQString(rig.dir / "gone.tvk");
        rig.Start(10);
        QVERIFY(rig.RunUntilFrames(2));
        ModalAnswerer answerer([&] { return rig.FramesReceived() >= 4; });
        rig.Click("BOpen");
        QCOMPARE(answerer.boxes.size(), 1);
        QVERIFY(rig.form.Running());
        QVERIFY(rig.PauseAfter(1));

        rig.expected.Send(rig.FramesReceived(), 10);
        VERIFY_LINE_CARRIED(rig.expected.Bytes(), rig.Received());
    }

    void openDialogOffersDataTvk() {
        TForm1 form;
        form.show();
        ModalAnswerer answerer;
        QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("BOpen")), Qt::LeftButton);
        QCOMPARE(answerer.boxes.size(), 1);
        QCOMPARE(answerer.boxes[0].nameFilters,
                 QStringList{QStringLiteral("Tarvik image (*.tvk)")});
        QCOMPARE(answerer.boxes[0].fileName, QStringLiteral("data.tvk"));
        QCOMPARE(tvk::TickerLength(form.Line()), std::size_t{0});
    }

    void closingReleasesTheLine() {
        Rig rig;
        rig.Start(1);
        QVERIFY(rig.RunUntilFrames(1));
        rig.form.close();
        QVERIFY(!rig.form.Running());
        QVERIFY(rig.PortFree());
        QCOMPARE(tvk::TickerLength(rig.form.Line()), std::size_t{0});
    }

    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("problem");
        QTest::addColumn<QString>("port");
        QTest::addColumn<int>("speed");
        QTest::addColumn<bool>("start");
        QTest::addColumn<QString>("file");  // empty when not given
        QTest::newRow("nothing") << Words({}) << false << "COM1" << 1 << false << "";
        QTest::newRow("everything")
            << Words({"--port", "/dev/ttyUSB0", "--speed", "7", "--start", "line.tvk"}) << false
            << "/dev/ttyUSB0" << 7 << true << "line.tvk";
        QTest::newRow("speed 0") << Words({"--speed", "0"}) << false << "COM1" << 0 << false << "";
        QTest::newRow("speed 11") << Words({"--speed", "11"}) << true << "" << 0 << false << "";
        QTest::newRow("speed -1") << Words({"--speed=-1"}) << true << "" << 0 << false << "";
        QTest::newRow("speed in words")
            << Words({"--speed", "fast"}) << true << "" << 0 << false << "";
        QTest::newRow("two files") << Words({"a.tvk", "b.tvk"}) << true << "" << 0 << false << "";
        QTest::newRow("unknown option") << Words({"--colour"}) << true << "" << 0 << false << "";
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, problem);
        QFETCH(QString, port);
        QFETCH(int, speed);
        QFETCH(bool, start);
        QFETCH(QString, file);
        arguments.prepend(QStringLiteral("tvkticker"));
        const tvkticker::TickerCommandLine parsed = tvkticker::ParseTickerArguments(arguments);
        QCOMPARE(!parsed.problem.isEmpty(), problem);
        if (problem) return;
        const tvkticker::TickerSettings settings = tvkticker::StartSettings({}, parsed);
        QCOMPARE(settings.port, port);
        QCOMPARE(settings.speed, speed);
        QCOMPARE(settings.start, start);
        QCOMPARE(settings.file, file);
    }

    // The one test that lets the window open the port for real: the frames arrive on the line.
    void commandLineStartsTheLine() {
        tvktest::TempDir dir;
        tvktest::PseudoTerminal line;
        const auto picture = dir.Write("kiosk.tvk", Picture(25, 9));
        ExpectedLine expected(picture);
        const tvkticker::TickerCommandLine parsed =
            tvkticker::ParseTickerArguments(Words({"tvkticker", "--port", line.PortName().c_str(),
                                                   "--speed", "10", "--start", picture.c_str()}));
        QVERIFY(parsed.problem.isEmpty());

        TForm1 form(tvkticker::StartSettings({}, parsed));
        form.show();
        form.FormCreate();
        QCOMPARE(tvk::TickerLength(form.Line()), std::size_t{25 + FrameColumns});
        QCOMPARE(form.findChild<QSlider*>(QStringLiteral("SpeedBar"))->value(), 10);
        QCOMPARE(form.findChild<QComboBox*>(QStringLiteral("PNum"))->currentText(),
                 QString::fromStdString(line.PortName()));
        QVERIFY(!form.Running());  // Start is pressed once the window is up

        QVERIFY(RunUntilFrames(line, 3));
        form.BStartPauseClick();
        RunFor(line, 50ms);
        const int frames = static_cast<int>(line.Received().size() / FrameColumns);
        expected.Send(frames, 10);
        VERIFY_LINE_CARRIED(expected.Bytes(), line.Received());
        // The strip shows exactly the last frame that reached the line.
        const tvk::DisplayFrame& shown = form.preview().Shown();
        QCOMPARE(std::string(shown.begin(), shown.end()), Frame(line.Received(), frames - 1));
    }
};

QTEST_MAIN(TickerWindowTest)
#include "ticker_window_test.moc"
