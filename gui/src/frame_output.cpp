#include "tvkgui/frame_output.h"

#include <QFile>

#include "tvk/port.h"
#include "tvkgui/messages.h"

namespace tvkgui {

OpenedSink OpenSerialSink(const QString& portName) {
    auto port = std::make_unique<tvk::DisplayPort>(
        tvk::OpenDisplayPort(QFile::encodeName(portName).toStdString(), tvk::PortBaudRate));
    OpenedSink opened;
    if (port->IsOpen()) {
        opened.sink = std::move(port);
    } else {
        opened.reason = PortErrorText(port->Error(), port->SystemText());
    }
    return opened;
}

}  // namespace tvkgui
