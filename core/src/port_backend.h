#pragma once

// What each platform's serial backend supplies to the frame loop in port.cpp. One file per
// platform implements these; everything about frames, pacing and stalls lives in port.cpp.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "tvk/port.h"

namespace tvk::detail {

using Clock = LineClock::Clock;

struct NativeOpen {
    NativePortHandle handle = NoPortHandle();
    SavedLine* saved = nullptr;  // owned by the caller once the open succeeded
    PortError error = PortError::None;
    std::string systemText;
};

inline NativeOpen OpenFailure(PortError error, std::string systemText = {}) {
    NativeOpen failed;
    failed.error = error;
    failed.systemText = std::move(systemText);
    return failed;
}

// Opens the named port without sharing, keeps its current line settings, and applies the
// display's. Sets `error` (and the system's text) instead when it cannot.
NativeOpen OpenNative(std::string_view portName, int baudRate);

enum class ByteWrite {
    Written,
    TimedOut,  // no room in the driver before the deadline: the line is stalled
    Gone,      // the device refuses writes for good (unplugged, hung up)
};

struct Handed {
    ByteWrite result;
    std::size_t count = 0;  // how many of the bytes the driver took: at least one when Written
};

// Hands the driver as many of `bytes` (at least one) as it takes in one write, waiting for room
// until `deadline` (a deadline already passed still writes when there is room now).
Handed WriteSomeBefore(NativePortHandle handle, std::span<const ColumnByte> bytes,
                       Clock::time_point deadline);

// How many bytes the driver still holds for the wire; -1 when it cannot tell.
std::int64_t QueuedBytes(NativePortHandle handle);

// Throws away whatever the driver still holds for the wire.
void DiscardQueued(NativePortHandle handle);

// Puts the saved line settings back and closes the handle.
void CloseNative(NativePortHandle handle, const SavedLine* saved);

}  // namespace tvk::detail
