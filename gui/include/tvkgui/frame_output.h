#pragma once

// Opening where a window's frames go, by the name the user typed in its port box.

#include <QString>
#include <functional>
#include <memory>

#include "tvk/frame_sink.h"
#include "tvk/port.h"
#include "tvknet/open_sink.h"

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

// Opens the serial port `portName` as typed, at the display's rate, or with a name
// mqtt://HOST[:PORT]/ID that board's agent; `asSink` makes the sink of an open port (tests
// record what is sent through it).
using PortToSink = tvk::net::PortToSink;
OpenedSink OpenSerialSink(const QString& portName, const PortToSink& asSink = {});

}  // namespace tvkgui
