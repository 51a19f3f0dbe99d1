#pragma once

// Where a program's frames go, by the name it was given: a serial port as always, or a board's
// agent reached over MQTT ("mqtt://HOST[:PORT]/ID"). The windows and tvkplay open through here.

#include <functional>
#include <memory>
#include <string_view>

#include "tvk/frame_sink.h"
#include "tvk/port.h"
#include "tvk/result.h"

namespace tvk::net {

// The failure's kind is the port's error; a board address that is malformed or whose broker
// does not answer fails as PortError::Other, its message saying which.
using OpenedFrameSink = Result<std::unique_ptr<FrameSink>, PortError>;

// Makes the sink of a port once it is open (tests keep the port, as busy as in life, and
// record what is sent). Without one the port is the sink.
using PortToSink = std::function<std::unique_ptr<FrameSink>(std::unique_ptr<DisplayPort> port)>;

bool IsMqttSinkName(std::string_view name);

// Opens `name` as typed: an mqtt:// name as a board's agent, anything else as a serial port at
// the display's rate.
OpenedFrameSink OpenSinkByName(std::string_view name, const PortToSink& asSink = {});

}  // namespace tvk::net
