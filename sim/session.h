#pragma once

// Runs the simulator on Qt's event loop: takes bytes from the line as they come (at the wire's
// pace), cuts them into frames, records them and tells the views.

#include <QElapsedTimer>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <string>

#include "frame_cutter.h"
#include "options.h"
#include "recorder.h"
#include "sim_line.h"

namespace tvksim {

class SimSession : public QObject {
    Q_OBJECT
  public:
    // `label` goes before the figures it prints ("board 2: "), empty for a single board.
    SimSession(const SimOptions& options, SimLine& line, Recorder& recorder, std::string label = {},
               QObject* parent = nullptr);

    const StreamStats& Stats() const { return cutter_.Stats(); }
    const tvk::DisplayFrame& LastFrame() const { return lastFrame_; }
    const std::string& Label() const { return label_; }

  signals:
    void FrameArrived(const tvk::DisplayFrame& frame);
    void LineGone();

  private:
    void ReadWaiting();
    void EverySecond();

    SimLine& line_;
    Recorder& recorder_;
    bool printStats_;
    std::string label_;
    FrameCutter cutter_;
    bool bytesWaiting_ = false;  // the line held more bytes than the last read took
    tvk::DisplayFrame lastFrame_{};
    QElapsedTimer sinceStart_;
    QSocketNotifier readable_;
    QTimer resume_;  // wakes the reader when the wire has carried more bytes
    QTimer second_;
    std::int64_t framesAtLastSecond_ = 0;
    QElapsedTimer sinceLastSecond_;
};

}  // namespace tvksim
