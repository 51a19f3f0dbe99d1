#pragma once

// The window of tvkticker: the user loads a picture file, picks the port and the speed, and
// starts, pauses and stops the running line.
//
//   State    Timer  Port    Entered by
//   Stopped  off    closed  start-up, Stop (the line rewinds to its start)
//   Running  on     open    Start/Pause from Stopped or Paused, once the port has opened
//   Paused   off    closed  Start/Pause from Running (the line keeps its place)
//
// While running, each tick of the timer sends the prepared frame and cuts the next one. Sending
// a frame takes as long as the line needs to carry it, and ticks that fall due meanwhile are
// merged, not queued, so the line sets the frame rate; clicks are handled between two frames.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "tvk/frame_sink.h"
#include "tvkgui/frame_output.h"
#include "tvkticker/scroller.h"

class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QTimer;

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    explicit TForm1(QWidget* parent = nullptr);

    // How the window asks and tells the user; tests replace them to answer without modal boxes.
    // The file chooser returns an empty name when the user cancels.
    std::function<QString()> choosePictureFile;
    std::function<void(const QString& text)> showMessage;  // plain, captioned "Tarvik"
    std::function<void(const QString& text)> showError;    // captioned "Ошибка"
    // Opens where frames go; by default the serial port of that name.
    tvkgui::SinkOpener openSink = tvkgui::OpenSerialSink;

    // Loads the picture file `path` into the line, as BOpenClick does with the chosen file. When
    // the file is refused the user is told why, the old picture stays and false is returned.
    bool LoadPicture(const QString& path);

    const tvk::TickerState& Ticker() const { return ticker_; }
    bool Running() const;
    bool PortOpen() const { return sink_ != nullptr; }

  public slots:
    void BOpenClick();
    void BStartPauseClick();
    void BStopClick();
    void TTimer();
    void cleanup();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    QPushButton* BOpen;
    QPushButton* BStartPause;
    QPushButton* BStop;
    QLabel* StaticText1;
    QSlider* SpeedBar;
    QLabel* StaticText2;
    QLineEdit* PNum;
    QTimer* T;

    tvk::TickerState ticker_;
    std::unique_ptr<tvk::FrameSink> sink_;
};
