/*
 * Opens a frame sink by name and words the state of a port for the window. A failed open comes
 * back as a null sink with its reason as text.
 */
#include "tvkgui/frame_output.h"

#include <QFile>

#include "tvkgui/messages.h"
#include "tvknet/open_sink.h"

namespace tvkgui {

QString PortState::Status(bool open) const {
    if (open) return PortOpenStatus(name_);
    if (failed_) return PortFailedStatus(name_, reason_);
    return PortClosedStatus();
}

OpenedSink OpenSerialSink(const QString& portName, const tvk::net::PortToSink& asSink) {
    // MQTT names stay in UTF-8, while any other name is turned into the file system's encoding, as
    // a device path needs.
    const std::string name = tvk::net::IsMqttSinkName(portName.toStdString())
                                 ? portName.toStdString()
                                 : QFile::encodeName(portName).toStdString();
    tvk::net::OpenedFrameSink opened = tvk::net::OpenSinkByName(name, asSink);
    if (opened) return {std::move(*opened), {}};
    // A board's agent answers in its own words; a port's trouble is told in the window's.
    if (tvk::net::IsMqttSinkName(name)) return {nullptr, QString::fromStdString(opened.Message())};
    return {nullptr, PortErrorText(opened.ErrorKind(), opened.Error().detail)};
}

}  // namespace tvkgui
