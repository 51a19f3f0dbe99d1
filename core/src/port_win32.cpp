// The serial link on Windows, through the Win32 communications functions.

#define WIN32_LEAN_AND_MEAN
#define NOMINMAX
#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>

#include "port_backend.h"
#include "tvk/port.h"

namespace tvk {

struct detail::SavedLine {
    DCB settings{};
    COMMTIMEOUTS timeouts{};
};

void detail::SavedLineDeleter::operator()(SavedLine* saved) const {
    delete saved;
}

namespace {

using detail::ByteWrite;
using detail::Clock;

// A single write gives up after this long, so the frame loop can keep its own deadline. Write
// time-outs are not line settings: parity and flow control stay as the port has them.
constexpr DWORD WriteSliceMilliseconds = 20;

// "COM10" and above open only through the device namespace, which serves "COM1" to "COM9" too.
std::string DeviceName(std::string_view portName) {
    const bool comPort =
        portName.size() > 3 && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, portName.data(), 3,
                                              "COM", 3) == CSTR_EQUAL;
    const bool digitsOnly = comPort && std::all_of(portName.begin() + 3, portName.end(),
                                                   [](char c) { return c >= '0' && c <= '9'; });
    return digitsOnly ? "\\\\.\\" + std::string(portName) : std::string(portName);
}

std::string SystemText(DWORD error) {
    char* text = nullptr;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    std::string result(text != nullptr ? text : "", length);
    LocalFree(text);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) result.pop_back();
    return result;
}

// Why an open failed. Every GetLastError code of an open is sorted here.
PortError ClassifyOpenError(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_NETPATH:
            return PortError::NotFound;
        case ERROR_ACCESS_DENIED:  // what Windows answers for a COM port another program holds
        case ERROR_SHARING_VIOLATION:
            return PortError::Busy;
        case ERROR_INVALID_FUNCTION:
        case ERROR_NOT_SUPPORTED:
            return PortError::NotSerial;
        default:
            return PortError::Other;
    }
}

detail::NativeOpen FailureFromLastError() {
    const DWORD error = GetLastError();
    return detail::OpenFailure(ClassifyOpenError(error), SystemText(error));
}

struct HandleCloser {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

}  // namespace

namespace detail {

NativeOpen OpenNative(std::string_view portName, int baudRate) {
    if (portName.empty()) return detail::OpenFailure(PortError::NotFound);
    HANDLE raw = CreateFileA(DeviceName(portName).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (raw == INVALID_HANDLE_VALUE) return FailureFromLastError();
    OwnedHandle handle(raw);
    // A mistyped name that leads to a disk file must never have frames written into it.
    if (GetFileType(raw) != FILE_TYPE_CHAR) return detail::OpenFailure(PortError::NotSerial);

    auto saved = std::make_unique<SavedLine>();
    saved->settings.DCBlength = sizeof(saved->settings);
    if (!GetCommState(raw, &saved->settings) || !GetCommTimeouts(raw, &saved->timeouts)) {
        return detail::OpenFailure(PortError::NotSerial);
    }
    DCB settings = saved->settings;
    settings.BaudRate = static_cast<DWORD>(baudRate);
    settings.fBinary = 1;
    settings.fParity = 0;
    settings.ByteSize = 8;
    settings.StopBits = ONESTOPBIT;
    SetCommState(raw, &settings);
    COMMTIMEOUTS timeouts = saved->timeouts;
    timeouts.WriteTotalTimeoutMultiplier = 0;
    timeouts.WriteTotalTimeoutConstant = WriteSliceMilliseconds;
    SetCommTimeouts(raw, &timeouts);

    NativeOpen opened;
    opened.handle = handle.release();
    opened.saved = saved.release();
    return opened;
}

Handed WriteSomeBefore(NativePortHandle handle, std::span<const ColumnByte> bytes,
                       Clock::time_point deadline) {
    for (;;) {
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr)) {
            // A device that went away (an unplugged USB adapter) fails every write from now on.
            if (GetLastError() != ERROR_OPERATION_ABORTED) return {ByteWrite::Gone};
            DWORD errors = 0;
            ClearCommError(handle, &errors, nullptr);
        }
        if (written > 0) return {ByteWrite::Written, written};
        if (Clock::now() >= deadline) return {ByteWrite::TimedOut};
    }
}

std::int64_t QueuedBytes(NativePortHandle handle) {
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle, &errors, &status)) return -1;
    return status.cbOutQue;
}

void DiscardQueued(NativePortHandle handle) {
    PurgeComm(handle, PURGE_TXABORT | PURGE_TXCLEAR);
}

void CloseNative(NativePortHandle handle, const SavedLine* saved) {
    if (saved != nullptr) {
        DCB settings = saved->settings;
        COMMTIMEOUTS timeouts = saved->timeouts;
        SetCommState(handle, &settings);
        SetCommTimeouts(handle, &timeouts);
    }
    CloseHandle(handle);
}

}  // namespace detail

bool LineIsGone(const DisplayPort& port) {
    if (!port.IsOpen()) return false;
    // A device that was removed answers no query any more.
    DWORD errors = 0;
    COMSTAT status{};
    return ClearCommError(port.Handle(), &errors, &status) == 0;
}

}  // namespace tvk
