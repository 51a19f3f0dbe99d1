/*
 * Runs a picture across the display from three buttons, a speed bar and a 10 ms timer. The timer
 * and `sink_` go together: Start/Pause opens the port before it starts the timer, while pausing,
 * stopping and closing stop the timer before they drop the port. Each tick sends the frame already
 * cut and then cuts the next, so a file loaded in between just swaps the picture in `line_`. The
 * click handlers and a load change the state first and then call ShowStatus, which reads it
 * afresh.
 */
#include "tvkticker/ticker_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

#include "tvk/files.h"
#include "tvkgui/form.h"
#include "tvkgui/messages.h"
#include "tvkgui/save_file.h"
#include "tvkgui/send_preview.h"
#include "tvkticker/ticker_messages.h"

namespace tvkticker {

namespace {

// Call it only with a refusal: the default branch is meant for Unreadable, but Loaded would fall
// into it too.
QString RefusalText(LoadResult result, const QString& path) {
    const QString name = QDir::toNativeSeparators(path);
    switch (result) {
        case LoadResult::TooLong:
            return TickerFileTooLongMessage(name);
        case LoadResult::OutOfMemory:
            return TickerOutOfMemoryMessage(name);
        default:
            return TickerCannotReadFileMessage(name);
    }
}

}  // namespace

// Qt::CustomizeWindowHint drops the default title bar, so just the listed parts appear; there is
// no maximise button, as the client size is fixed below. The widgets and the timer have `this` as
// parent, so Qt deletes them with the window.
TForm1::TForm1(const TickerSettings& settings, tvkgui::Prompts prompts, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      settings_(settings),
      prompts_(tvkgui::WithStandardBoxes(std::move(prompts), this)) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QCoreApplication::translate("tvkticker", "Бегущая строка Tarvik"));

    BOpen = new QPushButton(QCoreApplication::translate("tvkticker", "Загрузить данные"), this);
    BStartPause = new QPushButton(QCoreApplication::translate("tvkticker", "Старт/Пауза"), this);
    BStop = new QPushButton(QCoreApplication::translate("tvkticker", "Стоп"), this);
    StaticText1 =
        new QLabel(QCoreApplication::translate("tvkticker", "Скорость бегущей строки:"), this);
    SpeedBar = new QSlider(Qt::Horizontal, this);
    SpeedValue = new QLabel(this);
    StaticText2 = new QLabel(tvkgui::PortLabelText(), this);
    PNum = new tvkgui::PortBox(settings.port, {}, this);
    T = new QTimer(this);
    BOpen->setObjectName(QStringLiteral("BOpen"));
    BStartPause->setObjectName(QStringLiteral("BStartPause"));
    BStop->setObjectName(QStringLiteral("BStop"));
    StaticText1->setObjectName(QStringLiteral("StaticText1"));
    SpeedBar->setObjectName(QStringLiteral("SpeedBar"));
    SpeedValue->setObjectName(QStringLiteral("SpeedValue"));
    StaticText2->setObjectName(QStringLiteral("StaticText2"));
    PNum->setObjectName(QStringLiteral("PNum"));
    T->setObjectName(QStringLiteral("T"));

    SpeedBar->setRange(0, MaxSpeed);
    // The range has to be set first, because QSlider clamps to the range it has: a speed of 12
    // becomes 10 here.
    SpeedBar->setValue(settings.speed);
    SpeedBar->setPageStep(2);
    SpeedBar->setTickInterval(1);
    SpeedBar->setTickPosition(QSlider::TicksBelow);
    // As wide as the largest speed, so that the bar does not move as the number changes.
    SpeedValue->setMinimumWidth(
        SpeedValue->fontMetrics().horizontalAdvance(QString::number(MaxSpeed)));
    SpeedValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SpeedValue->setNum(SpeedBar->value());

    // A precise timer falls due again at once after a long tick, so no time is lost between
    // two frames; a coarse one could wait a little.
    T->setTimerType(Qt::PreciseTimer);
    T->setInterval(10);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BOpen);
    buttons->addWidget(BStartPause);
    buttons->addWidget(BStop);
    auto* speed = new QHBoxLayout;
    speed->addWidget(StaticText1);
    speed->addWidget(SpeedBar, 1);
    speed->addWidget(SpeedValue);
    auto* port = new QHBoxLayout;
    port->addWidget(StaticText2);
    port->addWidget(PNum);
    port->addStretch(1);
    auto* rows = new QVBoxLayout(this);
    rows->addLayout(buttons);
    rows->addLayout(speed);
    rows->addLayout(port);
    Preview = new tvkgui::SendPreview(this);
    rows->addWidget(Preview);
    tvkgui::FixClientSize(this, QSize(443, 116) + Preview->RoomBelow(rows));

    connect(BOpen, &QPushButton::clicked, this, &TForm1::BOpenClick);
    connect(BStartPause, &QPushButton::clicked, this, &TForm1::BStartPauseClick);
    connect(BStop, &QPushButton::clicked, this, &TForm1::BStopClick);
    connect(T, &QTimer::timeout, this, &TForm1::TTimer);
    connect(SpeedBar, &QSlider::valueChanged, SpeedValue, qOverload<int>(&QLabel::setNum));
    ShowStatus();

    // A chooser handed in by the caller is kept. The standard one reads `settings_.memory` at each
    // click, not once here.
    if (!prompts_.chooseOpenFile) {
        prompts_.chooseOpenFile = [this] {
            return QFileDialog::getOpenFileName(
                this, QString(),
                QDir(settings_.memory.Folder()).filePath(QStringLiteral("data.tvk")),
                QStringLiteral("Tarvik image (*.tvk)"));
        };
    }
    settings_.memory.RestorePlace(this);
}

// The file is loaded before Start is queued, and a refused file does not cancel the start. The
// zero timer puts the click off until the event loop runs.
void TForm1::FormCreate() {
    if (!settings_.file.isEmpty()) LoadPicture(settings_.file);
    if (settings_.start) QTimer::singleShot(0, this, &TForm1::BStartPauseClick);
}

bool TForm1::Running() const {
    return T->isActive();
}

bool TForm1::LoadPicture(const QString& path) {
    const auto opened = tvk::OpenRegularFile(std::filesystem::path(path.toStdU16String()));
    if (!opened) {
        prompts_.showError(TickerCannotOpenFileMessage(QDir::toNativeSeparators(path),
                                                       tvkgui::FileErrorText(opened.Error())));
        return false;
    }
    // The load runs on the window's own thread, between two ticks, so a running line never sees it
    // half done.
    const LoadResult result = LoadRunningPicture(line_, opened->get());
    if (result != LoadResult::Loaded) {
        prompts_.showError(RefusalText(result, path));
        return false;
    }
    pictureName_ = QFileInfo(path).fileName();
    ShowStatus();
    return true;
}

void TForm1::BOpenClick() {
    const QString path = prompts_.chooseOpenFile();
    if (path.isEmpty()) return;
    // Noted before the load, so a refused file's folder counts as well.
    settings_.memory.NoteFolderOf(path);
    LoadPicture(path);
}

// The timer decides which way the click goes: active means pause, otherwise the port is opened
// anew. If that fails `run_` keeps its value, so a paused line stays Paused and the next click
// tries again.
void TForm1::BStartPauseClick() {
    if (T->isActive()) {
        T->stop();
        sink_.reset();
        run_ = TickerRun::Paused;
        ShowStatus();
        return;
    }
    // The timer starts only once the port is open, so that no tick moves the line while the
    // message about a failed open is on screen.
    const QString portName = PNum->currentText();
    tvkgui::OpenedSink opened = prompts_.openSink(portName);
    sink_ = std::move(opened.sink);
    port_.Tried(portName, sink_ != nullptr, opened.reason);
    ShowStatus();
    if (!sink_) {
        prompts_.showMessage(TickerPortFailedMessage(portName, opened.reason));
        return;
    }
    T->start();
    run_ = TickerRun::Running;
    ShowStatus();
}

// Works in every state, since stopping an idle timer and resetting an empty pointer do nothing.
// The rewind sets it apart from a pause, which leaves the position alone.
void TForm1::BStopClick() {
    T->stop();
    sink_.reset();
    port_.Closed();
    tvk::ResetTicker(line_);
    run_ = TickerRun::Stopped;
    ShowStatus();
}

void TForm1::TTimer() {
    // The preview shows only frames that were sent, but the cut moves on whether or not the send
    // succeeded.
    if (sink_ && sink_->Send(line_.frame) == tvk::SendStatus::Sent) {
        Preview->ShowSent(line_.frame);
    }
    tvk::StepTicker(line_, SpeedBar->value());
}

// The timer goes first, so that no tick runs once the port and the picture are gone.
void TForm1::cleanup() {
    T->stop();
    sink_.reset();
    tvk::ReleaseTicker(line_);
}

void TForm1::ShowStatus() {
    Preview->SetStatus(
        TickerStatus(run_, pictureName_, line_.picture.size(), port_.Status(sink_ != nullptr)));
}

// The port is saved as typed, whether or not it ever opened; both values come from widgets, which
// cleanup leaves alone.
void TForm1::closeEvent(QCloseEvent* event) {
    cleanup();
    settings_.memory.Save(this, {.port = PNum->currentText(), .speed = SpeedBar->value()});
    event->accept();
}

}  // namespace tvkticker
