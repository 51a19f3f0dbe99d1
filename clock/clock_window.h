#pragma once

// The clock's window: the time of day in a large label and, when display output is on, on the
// display, five times a second, at the position the user picks.

#include <QSystemTrayIcon>
#include <QTime>
#include <QWidget>
#include <chrono>

#include "tvkgui/display_output.h"
#include "tvkgui/port_box.h"
#include "tvkgui/prompts.h"
#include "tvkgui/remembered.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QScrollBar;
class QTimer;

namespace tvkgui {
class SendPreview;
}

namespace tvkclock {

// How the window starts: what it remembers, and the command line can change each of these.
struct ClockSettings {
    QString port = QStringLiteral("COM1");
    bool send = false;
    int position = 0;            // cell offset of the time, 0 to MaxPosition
    tvkgui::Memory memory = {};  // where the window puts itself and keeps its values when it closes
};

inline constexpr int MaxPosition = 132;

class TForm1 : public QWidget {
    Q_OBJECT

  public:
    // The prompts' showError reports failed opens and their openSink opens the port.
    explicit TForm1(const ClockSettings& settings = {}, const tvkgui::Prompts& prompts = {},
                    QWidget* parent = nullptr);

    tvkgui::DisplayOutput& output() { return output_; }
    const tvkgui::SendPreview& preview() const { return *Preview; }

    // Start-up: a click of Open for the port in the box, then the ticks begin.
    void FormCreate();
    // Reopens the port named in the box and reloads the glyph table.
    void BOpenClick();
    // One tick: ShowTime for the time of day now.
    void TTimer();
    // Shows `time` in the label, renders it at the chosen position, and sends the frame when
    // display output is on.
    void ShowTime(QTime time);
    // The window is closing: the port is closed.
    void clh();

  protected:
    // Closes the port and remembers what the user set.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Whether the desktop has a notification area just now.
    virtual bool TrayAreaAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

  private:
    void ShowStatus();
    void ScheduleNextTick();
    // Whether a minimized window can hide: only while its icon is docked in the notification
    // area, or nothing would be left to bring it back.
    bool CanHideInTray() const;
    void TrayActivated(QSystemTrayIcon::ActivationReason reason);

    tvkgui::DisplayOutput output_;
    tvkgui::Memory memory_;
    std::chrono::steady_clock::time_point nextTick_{};

    QLabel* tpr;
    tvkgui::PortBox* PNum;
    QPushButton* BOpen;
    QScrollBar* ofst;
    QLabel* PositionValue;
    QCheckBox* Send;
    QTimer* T;
    QSystemTrayIcon* Tray;
    tvkgui::SendPreview* Preview;
};

}  // namespace tvkclock
