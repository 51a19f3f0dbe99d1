#include "tvkgui/frame_output.h"

#include <QFile>

#include "tvkgui/messages.h"

namespace tvkgui {

OpenedSink OpenSerialSink(const QString& portName) {
    return OpenSerialSink(portName, [](std::unique_ptr<tvk::DisplayPort> port) { return port; });
}

OpenedSink OpenSerialSink(const QString& portName, const PortToSink& asSink) {
    auto port = std::make_unique<tvk::DisplayPort>(
        tvk::OpenDisplayPort(QFile::encodeName(portName).toStdString(), tvk::PortBaudRate));
    OpenedSink opened;
    if (port->IsOpen()) {
        opened.sink = asSink(std::move(port));
    } else {
        opened.reason = PortErrorText(port->Error(), port->SystemText());
    }
    return opened;
}

}  // namespace tvkgui
