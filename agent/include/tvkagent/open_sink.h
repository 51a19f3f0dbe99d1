#pragma once

// Where a program's frames go, by the name typed in its port box: a serial port as always, or a
// board's agent reached over MQTT ("mqtt://HOST[:PORT]/ID").

#include <memory>
#include <string>
#include <string_view>

#include "tvk/frame_sink.h"

namespace tvk {

struct OpenedFrameSink {
    std::unique_ptr<FrameSink> sink;  // null when the open failed
    std::string reason;               // why not, one English sentence
};

bool IsMqttSinkName(std::string_view name);

OpenedFrameSink OpenSinkByName(std::string_view name);

}  // namespace tvk
