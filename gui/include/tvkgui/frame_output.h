#pragma once

// Opening where a window's frames go, by the name the user typed in its port box.

#include <QString>
#include <functional>
#include <memory>

#include "tvk/frame_sink.h"
#include "tvk/port.h"

namespace tvkgui {

struct OpenedSink {
    std::unique_ptr<tvk::FrameSink> sink;  // null when the open failed
    QString reason;                        // why not, one sentence for the user
};

// Opens a sink for `portName`; a window keeps one of these so that tests can hand it theirs.
using SinkOpener = std::function<OpenedSink(const QString& portName)>;

// What became of the last try to open where frames go, for a window's status line.
class PortState {
  public:
    void Tried(const QString& portName, bool opened, const QString& reason) {
        name_ = portName;
        failed_ = !opened;
        reason_ = reason;
    }
    void Closed() { failed_ = false; }
    // "Порт NAME открыт." while `open`, else why the last try failed, else "Порт закрыт.".
    QString Status(bool open) const;

  private:
    QString name_;  // as typed at the last try
    bool failed_ = false;
    QString reason_;  // why it failed, when known
};

// Opens the serial port `portName` as typed, at the display's rate; a name
// mqtt://HOST[:PORT]/ID sends to that board's agent instead (where the agent is built).
OpenedSink OpenSerialSink(const QString& portName);

// Opens the port as OpenSerialSink does, and hands it, once open, to `asSink`, which makes the
// sink of it (tests keep the port open, as busy as in life, and record what is sent).
using PortToSink =
    std::function<std::unique_ptr<tvk::FrameSink>(std::unique_ptr<tvk::DisplayPort> port)>;
OpenedSink OpenSerialSink(const QString& portName, const PortToSink& asSink);

}  // namespace tvkgui
