// The Win32 serial backend against a real reader. The runner maps COM1 onto a pseudo-terminal
// and afterwards checks that exactly one frame, bytes 0..179, arrived, with the line set to 8N1.

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "tvk/port.h"
#include "tvk/port_list.h"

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

// Lets the runner look at the line while the port is open: makes the file the runner named and
// waits until the runner has removed it.
void HandOverToRunner() {
    const char* flag = std::getenv("TVK_TEST_HANDSHAKE");
    if (flag == nullptr) return;
    HANDLE file = CreateFileA(flag, GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    for (int i = 0; i < 400 && GetFileAttributesA(flag) != INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
    EXPECT_EQ(GetFileAttributesA(flag), INVALID_FILE_ATTRIBUTES) << "the runner did not answer";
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
    EXPECT_EQ(tvk::SendFrame(port, frame), tvk::SendStatus::Sent);
    HandOverToRunner();

    tvk::CloseDisplayPort(port);
    EXPECT_FALSE(port.IsOpen());
    tvk::SendFrame(port, frame);  // goes nowhere
    tvk::CloseDisplayPort(port);
}

TEST(Win32Port, UnusableNamesGiveTheNoPortValueAndWhy) {
    const std::pair<const char*, tvk::PortError> cases[] = {
        {"", tvk::PortError::NotFound},
        {"COM250", tvk::PortError::NotFound},
        {"C:\\windows\\win.ini", tvk::PortError::NotSerial},
        {"no-such-port", tvk::PortError::NotFound},
    };
    for (const auto& [name, reason] : cases) {
        tvk::DisplayPort port = tvk::OpenDisplayPort(name, tvk::PortBaudRate);
        EXPECT_FALSE(port.IsOpen()) << name;
        EXPECT_EQ(port.Error(), reason) << name << ": " << port.SystemText();
        tvk::SendByte(port, 1);
        tvk::CloseDisplayPort(port);
    }
}

// The system lists the port the runner mapped, and only COM names.
TEST(Win32Port, FinderListsTheMappedPort) {
    const std::vector<std::string> ports = tvk::FindSerialPorts();
    EXPECT_NE(std::find(ports.begin(), ports.end(), "COM1"), ports.end());
    for (const std::string& port : ports) EXPECT_EQ(port.rfind("COM", 0), 0u) << port;
}

// The runner stops the reader on the far side, so the line soon takes nothing more. Each send
// returns within about a second plus its wire time, and once one has run into the stall the next
// returns at once.
TEST(Win32Port, StalledLineHoldsASendForAboutASecondAtMost) {
    if (std::getenv("TVK_TEST_STALL") == nullptr) GTEST_SKIP() << "run by the runner's stall step";
    using Clock = std::chrono::steady_clock;
    tvk::DisplayPort port = tvk::OpenDisplayPort("COM1", TestBaudRate());
    ASSERT_TRUE(port.IsOpen());
    tvk::DisplayFrame frame{};
    bool stalled = false;
    for (int i = 0; i < 2000 && !stalled; ++i) {
        const auto start = Clock::now();
        stalled = tvk::SendFrame(port, frame) == tvk::SendStatus::Stalled;
        ASSERT_LT(Clock::now() - start, std::chrono::seconds(3)) << "frame " << i;
    }
    ASSERT_TRUE(stalled) << "the line never stalled";
    const auto start = Clock::now();
    EXPECT_EQ(tvk::SendFrame(port, frame), tvk::SendStatus::Stalled);
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(500));
}

}  // namespace
