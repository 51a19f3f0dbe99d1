/*
 * Runs a copy of the picture through the ticker and paints each resulting frame beside the
 * controls. The button, outside callers and a model reset all go through Play, which loads the
 * ticker state and starts or stops the timer. Each timeout calls Step, which advances that state
 * and asks for a repaint, and paintEvent only draws the frame it finds there.
 */
#include "play_strip.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <algorithm>

#include "picture_image.h"
#include "pixel_grid_model.h"
#include "tvkgui/board_view.h"

namespace tvkeditor {

namespace {

constexpr int BoardWidth = tvk::FrameColumns * PlayStrip::PixelsPerLight;
constexpr int BoardHeight = tvk::DisplayRows * PlayStrip::PixelsPerLight;

}  // namespace

PlayStrip::PlayStrip(PixelGridModel& picture, QWidget* parent)
    : QWidget(parent),
      picture_(picture),
      play_(new QPushButton(QCoreApplication::translate("tvkeditor", "Пуск"))),
      speed_(new QSpinBox) {
    play_->setObjectName(QStringLiteral("playButton"));
    play_->setCheckable(true);
    speed_->setObjectName(QStringLiteral("playSpeed"));
    speed_->setRange(1, 10);
    speed_->setPrefix(QCoreApplication::translate("tvkeditor", "Скорость "));
    auto* layout = new QHBoxLayout(this);
    // The board is painted straight onto this widget, not laid out, so the margin of 720 + 8
    // pixels keeps the controls clear of it.
    layout->setContentsMargins(BoardWidth + 8, 0, 0, 0);
    layout->addWidget(play_);
    layout->addWidget(speed_);
    layout->addStretch();
    connect(play_, &QPushButton::toggled, this, &PlayStrip::Play);
    connect(&timer_, &QTimer::timeout, this, &PlayStrip::Step);
    // 1000 / 8 gives a step every 125 ms.
    timer_.setInterval(1000 / FramesPerSecond);
    // A new picture stops the old one running.
    connect(&picture_, &QAbstractItemModel::modelReset, this, [this] { Play(false); });
}

void PlayStrip::Play(bool on) {
    {
        // Without the blocker, setChecked would emit toggled and enter Play a second time when the
        // call didn't come from the button.
        const QSignalBlocker quiet(play_);
        play_->setChecked(on);
    }
    play_->setText(on ? QCoreApplication::translate("tvkeditor", "Стоп")
                      : QCoreApplication::translate("tvkeditor", "Пуск"));
    if (!on) {
        timer_.stop();
        return;
    }
    const auto columns = picture_.grid().SaveImage();
    // The columns are copied, so edits made while the strip runs show only after the next start.
    tvk::LoadTickerData(line_, {columns.begin(), columns.end()});
    tvk::ResetTicker(line_);
    timer_.start();
    // Shows the first frame at once instead of after one timer interval.
    Step();
}

void PlayStrip::Step() {
    // The speed is read at each step, so a change takes effect on the next frame.
    tvk::StepTicker(line_, speed_->value());
    update(0, 0, BoardWidth, BoardHeight);
}

QSize PlayStrip::sizeHint() const {
    return QSize(BoardWidth + 8 + play_->sizeHint().width() + speed_->sizeHint().width(),
                 std::max(BoardHeight, play_->sizeHint().height()));
}

void PlayStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect board(0, (height() - BoardHeight) / 2, BoardWidth, BoardHeight);
    tvkgui::PaintLights(painter, board, line_.frame, PixelsPerLight);
}

}  // namespace tvkeditor
