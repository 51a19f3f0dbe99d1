#include "tvkgui/frame_output.h"

#include <QFile>

#include "tvkgui/messages.h"

#ifdef TVK_WITH_MQTT
#include "tvkagent/open_sink.h"
#endif

namespace tvkgui {

QString PortState::Status(bool open) const {
    if (open) return PortOpenStatus(name_);
    if (failed_) return PortFailedStatus(name_, reason_);
    return PortClosedStatus();
}

OpenedSink OpenSerialSink(const QString& portName) {
#ifdef TVK_WITH_MQTT
    // mqtt://HOST[:PORT]/ID: the frames go to that board's agent instead of a serial line.
    const std::string name = portName.toStdString();
    if (tvk::IsMqttSinkName(name)) {
        tvk::OpenedFrameSink mqtt = tvk::OpenSinkByName(name);
        return {std::move(mqtt.sink), QString::fromStdString(mqtt.reason)};
    }
#endif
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
