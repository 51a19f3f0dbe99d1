#pragma once

// The picture run as the ticker runs it: one display frame of 180 columns, moving on by the
// chosen speed 8 times a second (the pace of the wire), the picture coming in from the right
// behind a blank lead-in and starting again after its end.

#include <QTimer>
#include <QWidget>

#include "tvk/scroller.h"

class QPushButton;
class QSpinBox;

namespace tvkeditor {

class PixelGridModel;

class PlayStrip : public QWidget {
    Q_OBJECT

  public:
    static constexpr int PixelsPerLight = 4;
    static constexpr int FramesPerSecond = 8;

    explicit PlayStrip(PixelGridModel& picture, QWidget* parent = nullptr);

    bool playing() const { return timer_.isActive(); }
    const tvk::DisplayFrame& frame() const { return line_.frame; }
    // Starts from the blank lead-in with the picture as it is now, or stops.
    void Play(bool on);
    // One frame on, as the timer does.
    void Step();

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PixelGridModel& picture_;
    QPushButton* play_;
    QSpinBox* speed_;
    QTimer timer_;
    tvk::TickerState line_;
};

}  // namespace tvkeditor
