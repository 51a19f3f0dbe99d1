// The serial link on Windows, through the Win32 communications functions.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <string>
#include <thread>
#include <utility>

#include "tvk/port.h"

namespace tvk {

namespace {

using Clock = LineClock::Clock;

// "COM10" and above open only through the device namespace, which serves "COM1" to "COM9" too.
std::string DeviceName(std::string_view portName) {
    const bool comPort =
        portName.size() > 3 && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, portName.data(), 3,
                                              "COM", 3) == CSTR_EQUAL;
    const bool digitsOnly = comPort && std::all_of(portName.begin() + 3, portName.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; });
    return digitsOnly ? "\\\\.\\" + std::string(portName) : std::string(portName);
}

}  // namespace

DisplayPort OpenDisplayPort(std::string_view portName, int baudRate) {
    DisplayPort port;
    HANDLE handle = CreateFileA(DeviceName(portName).c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return port;
    // A mistyped name that leads to a disk file must never have frames written into it.
    if (GetFileType(handle) != FILE_TYPE_CHAR) {
        CloseHandle(handle);
        return port;
    }
    DCB settings{};
    settings.DCBlength = sizeof(settings);
    GetCommState(handle, &settings);
    settings.BaudRate = static_cast<DWORD>(baudRate);
    settings.fBinary = 1;
    settings.fParity = 0;
    settings.ByteSize = 8;
    settings.StopBits = ONESTOPBIT;
    SetCommState(handle, &settings);
    port.handle_ = handle;
    port.line_ = LineClock(baudRate);
    return port;
}

void SendByte(DisplayPort& port, ColumnByte value) {
    if (!port.IsOpen()) return;
    DWORD written = 0;
    WriteFile(port.handle_, &value, 1, &written, nullptr);
    if (written == 1) port.line_.ByteSent(Clock::now());
}

void SendFrame(DisplayPort& port, const DisplayFrame& frame) {
    if (!port.IsOpen()) return;
    for (const ColumnByte column : frame) SendByte(port, column);
    // A USB adapter takes bytes faster than the wire carries them; waiting out the wire time
    // keeps the frame rate what the real line allows.
    std::this_thread::sleep_until(port.line_.FreeAt());
}

void CloseDisplayPort(DisplayPort& port) {
    if (!port.IsOpen()) return;
    CloseHandle(std::exchange(port.handle_, NoPortHandle()));
    port.line_ = LineClock();
}

}  // namespace tvk
