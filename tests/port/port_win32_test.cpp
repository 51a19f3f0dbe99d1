// The Win32 serial backend against a real reader. The runner maps COM1 onto a pseudo-terminal
// and afterwards checks that exactly one frame, bytes 0..179, arrived, with the line set to 8N1.

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <numeric>

#include "tvk/port.h"

namespace {

// Wine does not refuse a second open of a device opened without sharing, as Windows does.
bool RunningUnderWine() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// Wine cannot set 14400 baud on a pseudo-terminal (Linux has no such standard rate), and then
// applies none of the settings; the runner picks a standard rate to see them applied.
int TestBaudRate() {
    const char* rate = std::getenv("TVK_TEST_BAUD");
    return rate != nullptr ? std::atoi(rate) : tvk::PortBaudRate;
}

TEST(Win32Port, SendsOneFrameInColumnOrderWithoutSharing) {
    tvk::DisplayPort port = tvk::OpenDisplayPort("COM1", TestBaudRate());
    ASSERT_TRUE(port.IsOpen());

    if (!RunningUnderWine()) {
        tvk::DisplayPort second = tvk::OpenDisplayPort("com1", tvk::PortBaudRate);
        EXPECT_FALSE(second.IsOpen()) << "a port open elsewhere must not open again";
    }

    tvk::DisplayFrame frame;
    std::iota(frame.begin(), frame.end(), 0);
    tvk::SendFrame(port, frame);

    tvk::CloseDisplayPort(port);
    EXPECT_FALSE(port.IsOpen());
    tvk::SendFrame(port, frame);  // goes nowhere
    tvk::CloseDisplayPort(port);
}

TEST(Win32Port, UnusableNamesGiveTheNoPortValue) {
    for (const char* name : {"", "COM250", "C:\\windows\\win.ini", "no-such-port"}) {
        tvk::DisplayPort port = tvk::OpenDisplayPort(name, tvk::PortBaudRate);
        EXPECT_FALSE(port.IsOpen()) << name;
        tvk::SendByte(port, 1);
        tvk::CloseDisplayPort(port);
    }
}

}  // namespace
