/*
 * Builds the clock's form in code and runs it from one single-shot timer. The constructor leaves
 * that timer unarmed; FormCreate starts it, and each timeout then shows the time and arms the next
 * tick. A tick goes from the system clock to the label, from the label's text to a rendered frame,
 * and on to the port while sending is checked. The position and the sending switch live in their
 * widgets and are read afresh at each tick, so a change needs no handling of its own to reach the
 * display.
 */
#include "clock_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "clock_icon.h"
#include "clock_time.h"
#include "tvkgui/encoding.h"
#include "tvkgui/form.h"
#include "tvkgui/messages.h"
#include "tvkgui/send_preview.h"

namespace tvkclock {

namespace {

// The clock's "Включить отображение", as the status line tells it.
QString SendingStatus(bool on) {
    return on ? QCoreApplication::translate("tvkclock", "Отображение включено.")
              : QCoreApplication::translate("tvkclock", "Отображение выключено.");
}

}  // namespace

using tvkgui::Named;

TForm1::TForm1(const ClockSettings& settings, const tvkgui::Prompts& prompts, QWidget* parent)
    : QWidget(parent, tvkgui::FixedFormFlags), output_(this, prompts), memory_(settings.memory) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QCoreApplication::translate("tvkclock", "Tarvik-часы"));
    setWindowIcon(ClockIcon());

    tpr = Named(new QLabel(QStringLiteral("00:00.00")), "tpr");
    QFont timeFont = tpr->font();
    timeFont.setPixelSize(33);
    timeFont.setBold(true);
    tpr->setFont(timeFont);
    QPalette timePalette = tpr->palette();
    timePalette.setColor(QPalette::WindowText, QColor(0, 128, 0));
    tpr->setPalette(timePalette);

    auto* Label1 = Named(new QLabel(tvkgui::PortLabelText()), "Label1");
    PNum = Named(new tvkgui::PortBox(settings.port), "PNum");
    BOpen = Named(new QPushButton(QCoreApplication::translate("tvkclock", "Открыть")), "BOpen");
    auto* StaticText1 =
        Named(new QLabel(QCoreApplication::translate("tvkclock", "Положение:")), "StaticText1");
    ofst = Named(new QScrollBar(Qt::Horizontal), "ofst");
    // The range goes in before the value: a scroll bar starts out as 0 to 99, and a position of
    // 120 set first would be cut to 99.
    ofst->setRange(0, MaxPosition);
    ofst->setPageStep(0);
    ofst->setValue(settings.position);
    PositionValue = Named(new QLabel, "PositionValue");
    // As wide as the largest position, so that the bar does not move as the number changes.
    PositionValue->setMinimumWidth(
        PositionValue->fontMetrics().horizontalAdvance(QString::number(MaxPosition)));
    PositionValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    PositionValue->setNum(settings.position);
    Send = Named(new QCheckBox(QCoreApplication::translate("tvkclock", "Включить отображение")),
                 "Send");
    Send->setChecked(settings.send);

    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(tpr);
    timeRow->addStretch();
    timeRow->addWidget(Send);
    auto* portRow = new QHBoxLayout;
    portRow->addWidget(Label1);
    portRow->addWidget(PNum);
    portRow->addWidget(BOpen);
    auto* positionRow = new QHBoxLayout;
    positionRow->addWidget(StaticText1);
    positionRow->addWidget(ofst, 1);
    positionRow->addWidget(PositionValue);
    Preview = new tvkgui::SendPreview;
    output_.ShowSentFramesIn(Preview);
    // The widgets above were made without a parent; joining this layout makes them children of the
    // window, which then destroys them.
    auto* rows = new QVBoxLayout(this);
    rows->addLayout(timeRow);
    rows->addLayout(portRow);
    rows->addLayout(positionRow);
    rows->addWidget(Preview);
    tvkgui::FixClientSize(this, QSize(347, 115) + Preview->RoomBelow(rows));

    T = Named(new QTimer(this), "T");
    T->setTimerType(Qt::PreciseTimer);
    T->setSingleShot(true);  // each tick is armed for its own place on the grid
    T->setInterval(TickPeriod);
    // Arming comes after the work, so a slow tick skips grid points: one due at 1000 ms that ends
    // at 1250 is followed by 1400, not 1200.
    connect(T, &QTimer::timeout, this, [this] {
        TTimer();
        ScheduleNextTick();
    });

    // The icon and tooltip are copied from the window, so its icon and title must be set by now.
    Tray = Named(new QSystemTrayIcon(windowIcon(), this), "Tray");
    Tray->setToolTip(windowTitle());
    connect(Tray, &QSystemTrayIcon::activated, this, &TForm1::TrayActivated);
    // Shown even with no notification area yet: Qt docks the icon once a desktop panel appears.
    Tray->show();

    connect(BOpen, &QPushButton::clicked, this, &TForm1::BOpenClick);
    memory_.RestorePlace(this);
    connect(ofst, &QScrollBar::valueChanged, PositionValue, qOverload<int>(&QLabel::setNum));
    // Connected only once Preview exists, because ShowStatus writes to it; the setChecked above
    // therefore goes unreported, and the call below shows the first status.
    connect(Send, &QCheckBox::toggled, this, &TForm1::ShowStatus);
    ShowStatus();
}

void TForm1::ShowStatus() {
    Preview->SetStatus(output_.PortStatus() + QLatin1Char(' ') + SendingStatus(Send->isChecked()));
}

void TForm1::FormCreate() {
    // The ticks run from the start, also while a start-up message is waiting for its answer.
    ScheduleNextTick();
    // The click takes the same path as the user's own press, through BOpenClick, so the status
    // line is refreshed too.
    output_.StartUp([this] { BOpen->click(); });
}

void TForm1::BOpenClick() {
    output_.Open(PNum->currentText());
    ShowStatus();
}

void TForm1::TTimer() {
    ShowTime(QTime::currentTime());
}

// Eight characters of six columns take 48, so at the largest position, 132, the text ends exactly
// at the frame's 180 columns. Rendering goes on while sending is off.
void TForm1::ShowTime(QTime now) {
    tpr->setText(TimeText(now.hour(), now.minute(), now.second()));
    output_.Render(tvkgui::ToDisplayBytes(tpr->text()).bytes,
                   static_cast<std::size_t>(ofst->value()));
    if (Send->isChecked()) output_.SendFrame();
}

void TForm1::clh() {
    output_.ClosePort();
    ShowStatus();
}

void TForm1::closeEvent(QCloseEvent* event) {
    clh();
    // The values come from the widgets as they stand, so a port name chosen but never opened is
    // passed on as well.
    memory_.Save(
        this, {.port = PNum->currentText(), .position = ofst->value(), .send = Send->isChecked()});
    QWidget::closeEvent(event);
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized() && CanHideInTray()) {
        // Hidden once the minimize has run its course; some window managers lose track of a
        // window hidden in the middle of its state change.
        QTimer::singleShot(0, this, [this] {
            // Checked again because the window may have been restored before this queued call
            // runs.
            if (isMinimized()) hide();
        });
    }
}

bool TForm1::CanHideInTray() const {
    // An icon counts as visible once show() was called, even with no notification area, hence the
    // second test.
    return Tray->isVisible() && TrayAreaAvailable();
}

void TForm1::TrayActivated(QSystemTrayIcon::ActivationReason reason) {
    if (reason != QSystemTrayIcon::DoubleClick) return;
    // Undoes both the hiding and the minimizing.
    showNormal();
    raise();
    activateWindow();
}

void TForm1::ScheduleNextTick() {
    const auto now = std::chrono::steady_clock::now();
    nextTick_ = NextTickDeadline(nextTick_, now);
    // Rounded up so that the wait does not end before the deadline: 150.3 ms left becomes 151.
    // Using the same `now` for both steps keeps the wait above zero.
    T->start(std::chrono::ceil<std::chrono::milliseconds>(nextTick_ - now));
}

}  // namespace tvkclock
