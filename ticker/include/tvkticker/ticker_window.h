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

#include <memory>

#include "tvk/frame_sink.h"
#include "tvkgui/messages.h"
#include "tvkgui/port_box.h"
#include "tvkgui/prompts.h"
#include "tvkgui/remembered.h"
#include "tvkticker/running_picture.h"
#include "tvkticker/ticker_messages.h"

class QCloseEvent;
class QLabel;
class QPushButton;
class QSlider;
class QTimer;

namespace tvkgui {
class SendPreview;
}

namespace tvkticker {

// How the window starts: what it remembers, and the command line can change each of these.
struct TickerSettings {
    QString port = QStringLiteral("COM1");
    int speed = 1;               // the speed bar, 0 to MaxSpeed
    bool start = false;          // press Start/Pause once the window is up
    QString file;                // a picture file to load at start; none when empty
    tvkgui::Memory memory = {};  // where the window puts itself and keeps its values when it closes
};

inline constexpr int MaxSpeed = 10;

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // Empty prompts are a file dialog, message boxes over the window and the serial port; the
    // plain message is captioned with the program's name ("Tarvik").
    explicit TForm1(const TickerSettings& settings = {}, tvkgui::Prompts prompts = {},
                    QWidget* parent = nullptr);

    // Start-up, once the window is shown: loads the settings' file, and presses Start/Pause
    // when they say so.
    void FormCreate();

    // Loads the picture file `path` into the line, as BOpenClick does with the chosen file. When
    // the file is refused the user is told why, the old picture stays and false is returned.
    bool LoadPicture(const QString& path);

    const tvk::TickerState& Line() const { return line_; }
    bool Running() const;
    bool PortOpen() const { return sink_ != nullptr; }
    const tvkgui::SendPreview& preview() const { return *Preview; }

  public slots:
    void BOpenClick();
    void BStartPauseClick();
    void BStopClick();
    void TTimer();
    void cleanup();

  protected:
    // Stops the line, releases the port and remembers what the user set.
    void closeEvent(QCloseEvent* event) override;

  private:
    void ShowStatus();

    TickerSettings settings_;
    tvkgui::Prompts prompts_;
    QPushButton* BOpen;
    QPushButton* BStartPause;
    QPushButton* BStop;
    QLabel* StaticText1;
    QSlider* SpeedBar;
    QLabel* SpeedValue;
    QLabel* StaticText2;
    tvkgui::PortBox* PNum;
    QTimer* T;
    tvkgui::SendPreview* Preview;

    tvk::TickerState line_;
    std::unique_ptr<tvk::FrameSink> sink_;
    TickerRun run_ = TickerRun::Stopped;
    QString pictureName_;  // the loaded file's name, without its folder
    tvkgui::PortState port_;
};

}  // namespace tvkticker
