#pragma once

// What a window that drives the display keeps for its whole run (the port, the frame, the glyph
// table), and the Open action that the clock and the live text window share.

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>

#include "tvk/display.h"
#include "tvk/frame_sink.h"
#include "tvkgui/prompts.h"

class QWidget;

namespace tvkgui {

class SendPreview;

class DisplayOutput {
  public:
    // `window` is the window whose Open button this serves; a failed Open closes it. Failures
    // go to the prompts' showError and the port is opened with their openSink; empty ones are
    // an error box over the window and the serial port.
    DisplayOutput(QWidget* window, const Prompts& prompts);

    // The Open button: closes the port if it is open, opens `portName` as typed, and reloads
    // "chartable.tvk" from the working directory. Each failure is reported ("Невозможно открыть"
    // and the name, and why on a second line), and then the window is closed, which ends the
    // program, unless this is the start-up run: see StartUp.
    void Open(const QString& portName);

    // Runs `openAction` (the window's Open click) as start-up. A failure there closes only the
    // port, not the window, so the program goes on and shows its window, and the user can fix
    // the port name and press Open again.
    void StartUp(const std::function<void()>& openAction);

    // Closes the port; frames sent afterwards go nowhere.
    void ClosePort();
    bool IsPortOpen() const { return sink_ != nullptr; }
    // Where frames go, for the status line: the port open, closed, or why it could not open.
    QString PortStatus() const;

    // Draws `displayBytes` (single-byte codes, see ToDisplayBytes) into the frame from cell
    // `cellOffset` onward, replacing what the frame held.
    void Render(const QByteArray& displayBytes, std::size_t cellOffset);

    // Writes the frame to the port, or nowhere when no port is open. Returns once it has left.
    // A frame handed over whole is shown in the preview, when there is one.
    tvk::SendStatus SendFrame();
    void ShowSentFramesIn(SendPreview* preview) { preview_ = preview; }

    const tvk::DisplayFrame& frame() const { return frame_; }

  private:
    QWidget* window_;
    Prompts prompts_;
    bool startingUp_ = false;
    std::unique_ptr<tvk::FrameSink> sink_;
    PortState port_;
    SendPreview* preview_ = nullptr;
    tvk::DisplayFrame frame_{};
    tvk::GlyphTable table_{};
};

}  // namespace tvkgui
