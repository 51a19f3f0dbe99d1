#include "tvk/port.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tvk/detail/port_posix.h"
#include "tvktest/pseudo_terminal.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using tvk::DisplayFrame;
using tvk::DisplayPort;
using tvk::PortError;
using tvk::SendStatus;

using tvktest::PseudoTerminal;

DisplayFrame CountingFrame(int first) {
    DisplayFrame frame;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<tvk::ColumnByte>(first + static_cast<int>(i));
    }
    return frame;
}

std::string AsBytes(const DisplayFrame& frame) {
    return std::string(frame.begin(), frame.end());
}

termios SettingsOf(int fd) {
    termios settings{};
    EXPECT_EQ(tcgetattr(fd, &settings), 0);
    return settings;
}

std::string WritesName(const testing::TestParamInfo<tvk::PortWrites>& info) {
    return info.param == tvk::PortWrites::EachByte ? "EachByte" : "Blocks";
}

const auto BothWrites = testing::Values(tvk::PortWrites::EachByte, tvk::PortWrites::Blocks);

class SendFrame : public testing::TestWithParam<tvk::PortWrites> {};

// Control characters, CR and LF, XON/XOFF, DEL and the high half all arrive untouched, in order,
// and nothing arrives beside them, however cooked the line was before; a column a write or in
// blocks alike.
TEST_P(SendFrame, DeviceReceivesExactly180BytesInColumnOrder) {
    PseudoTerminal line;
    DisplayPort port = tvk::OpenDisplayPort(line.PortName(), tvk::PortBaudRate, GetParam());
    ASSERT_TRUE(port.IsOpen());

    for (const int first : {0, 76}) {
        const DisplayFrame frame = CountingFrame(first);
        tvk::SendFrame(port, frame);
        EXPECT_EQ(line.Read(tvk::FrameColumns), AsBytes(frame)) << "frame from " << first;
    }
    EXPECT_EQ(line.Read(1, 50ms), "");
}

INSTANTIATE_TEST_SUITE_P(Writes, SendFrame, BothWrites, WritesName);

class Pacing : public testing::TestWithParam<std::tuple<int, tvk::PortWrites>> {};

// A pseudo-terminal takes bytes at once, so only the port's own pacing holds a send back for
// the frame's wire time: 125 ms at 14400 baud, 1.5 s at 1200, longer than the stall bound.
TEST_P(Pacing, SendReturnsNoSoonerThanTheWireCarriesTheFrame) {
    const auto [baudRate, writes] = GetParam();
    PseudoTerminal line;
    DisplayPort port = tvk::OpenDisplayPort(line.PortName(), baudRate, writes);
    ASSERT_TRUE(port.IsOpen());
    std::thread reader([&] { line.Read(2 * tvk::FrameColumns); });

    const auto start = Clock::now();
    EXPECT_EQ(tvk::SendFrame(port, CountingFrame(0)), tvk::SendStatus::Sent);
    EXPECT_EQ(tvk::SendFrame(port, CountingFrame(1)), tvk::SendStatus::Sent);
    const auto elapsed = Clock::now() - start;
    reader.join();

    const auto wireTime =
        std::chrono::microseconds(2LL * tvk::FrameColumns * 10 * 1'000'000 / baudRate);
    EXPECT_GE(elapsed, wireTime);
}

INSTANTIATE_TEST_SUITE_P(Rates, Pacing,
                         testing::Combine(testing::Values(tvk::PortBaudRate, 1200), BothWrites));

struct LineCase {
    friend void PrintTo(const LineCase& param, std::ostream* out) { *out << param.name; }

    const char* name;
    int baudRate;
    tcflag_t iflagBefore;  // set before opening
    tcflag_t cflagBefore;
    speed_t speedConstant;  // 0: a rate with no B constant, read back through termios2
};

class LineSettings : public testing::TestWithParam<LineCase> {};

TEST_P(LineSettings, Are8N1RawAtTheCallersRateAndKeepParityModeAndFlowControl) {
    const LineCase& param = GetParam();
    PseudoTerminal line;
    termios before = SettingsOf(line.PortSide());
    before.c_iflag |= param.iflagBefore | INPCK | ICRNL;
    before.c_oflag |= OPOST | ONLCR;
    before.c_lflag |= ICANON | ECHO | ISIG;
    before.c_cflag = (before.c_cflag & ~CSIZE) | param.cflagBefore | CS7 | CSTOPB;
    ASSERT_EQ(tcsetattr(line.PortSide(), TCSANOW, &before), 0);
    // A pseudo-terminal keeps only what it supports (Linux forces CS8 and drops PARENB on it).
    before = SettingsOf(line.PortSide());
    ASSERT_NE(before.c_cflag & CSTOPB, 0u);

    DisplayPort port = tvk::OpenDisplayPort(line.PortName(), param.baudRate);
    ASSERT_TRUE(port.IsOpen());
    const termios after = SettingsOf(port.Handle());

    EXPECT_EQ(after.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(after.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(after.c_iflag & (INPCK | ICRNL | ISTRIP), 0u) << "parity checking or input mapping";
    EXPECT_EQ(after.c_oflag & OPOST, 0u);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(after.c_cflag & (PARENB | PARODD | CRTSCTS),
              before.c_cflag & (PARENB | PARODD | CRTSCTS));
    EXPECT_EQ(after.c_iflag & (IXON | IXOFF), before.c_iflag & (IXON | IXOFF));
    if (param.speedConstant != 0) {
        EXPECT_EQ(cfgetospeed(&after), param.speedConstant);
        EXPECT_EQ(cfgetispeed(&after), param.speedConstant);
    }
    EXPECT_EQ(tvk::detail::ReadExactLineRate(port.Handle()), param.baudRate);
}

INSTANTIATE_TEST_SUITE_P(Ports, LineSettings,
                         testing::Values(LineCase{"Display", tvk::PortBaudRate, 0, 0, 0},
                                         LineCase{"OddParityAndAllFlowControl", 19200, IXON | IXOFF,
                                                  PARENB | PARODD | CRTSCTS, B19200},
                                         LineCase{"NoFlowControl", 9600, 0, 0, B9600}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadNameCase {
    friend void PrintTo(const BadNameCase& param, std::ostream* out) { *out << param.name; }

    const char* name;
    std::function<std::string(const tvktest::TempDir&)> portName;
    tvk::PortError reason;
};

class UnusableName : public testing::TestWithParam<BadNameCase> {};

TEST_P(UnusableName, GivesTheNoPortValueWithTheReasonAndWritesNothing) {
    tvktest::TempDir dir;
    const auto file = dir.Write("frames.tvk", "keep");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);

    DisplayPort port = tvk::OpenDisplayPort(GetParam().portName(dir), tvk::PortBaudRate);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.Error(), GetParam().reason);
    EXPECT_EQ(tvk::SendFrame(port, CountingFrame(0)), tvk::SendStatus::NoLine);
    tvk::SendByte(port, 1);
    tvk::CloseDisplayPort(port);

    EXPECT_EQ(tvktest::TempDir::Read(file), "keep");
}

INSTANTIATE_TEST_SUITE_P(
    Names, UnusableName,
    testing::Values(BadNameCase{"Empty", [](const auto&) { return ""; }, PortError::NotFound},
                    BadNameCase{"Nonexistent", [](const auto&) { return "ttyNoSuchPort42"; },
                                PortError::NotFound},
                    BadNameCase{"NonexistentPath",
                                [](const auto& dir) { return (dir / "ttyS0").string(); },
                                PortError::NotFound},
                    BadNameCase{"RegularFile",
                                [](const auto& dir) { return (dir / "frames.tvk").string(); },
                                PortError::NotSerial},
                    BadNameCase{"Directory", [](const auto& dir) { return dir.path().string(); },
                                PortError::NotSerial},
                    BadNameCase{"Fifo", [](const auto& dir) { return (dir / "fifo").string(); },
                                PortError::NotSerial},
                    BadNameCase{"CharacterDeviceThatIsNoTerminal",
                                [](const auto&) { return "null"; }, PortError::NotSerial},
                    BadNameCase{"RelativePathOutOfDev", [](const auto&) { return "../tmp"; },
                                PortError::NotFound},
                    // Opening these would turn the user's own terminal raw, or make a
                    // pseudo-terminal that nobody reads.
                    BadNameCase{"ControllingTerminal", [](const auto&) { return "/dev/tty"; },
                                PortError::OwnTerminal},
                    BadNameCase{"PseudoTerminalMultiplexer", [](const auto&) { return "ptmx"; },
                                PortError::NotSerial}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenDisplayPort, SecondOpenFailsUntilTheFirstIsClosed) {
    PseudoTerminal line;
    DisplayPort first = tvk::OpenDisplayPort(line.PortName(), tvk::PortBaudRate);
    ASSERT_TRUE(first.IsOpen());

    const DisplayPort second = tvk::OpenDisplayPort(line.PortName(), tvk::PortBaudRate);
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.Error(), PortError::Busy);

    // Another process is refused too, even when it runs as root.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const DisplayPort other = tvk::OpenDisplayPort(line.PortName(), tvk::PortBaudRate);
        _exit(other.IsOpen() ? 1 : other.Error() == PortError::Busy ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process opened it";

    tvk::CloseDisplayPort(first);
    DisplayPort again = tvk::OpenDisplayPort(line.PortName(), tvk::PortBaudRate);
    EXPECT_TRUE(again.IsOpen());
}

TEST(DisplayPort, CallsOnClosedAndMovedFromPortsAreHarmless) {
    PseudoTerminal line;
    DisplayPort port = tvk::OpenDisplayPort(line.PortName(), tvk::PortBaudRate);
    ASSERT_TRUE(port.IsOpen());

    DisplayPort moved = std::move(port);
    EXPECT_FALSE(port.IsOpen());  // NOLINT(bugprone-use-after-move): the no-port value is defined
    tvk::SendFrame(port, CountingFrame(0));
    tvk::CloseDisplayPort(port);

    tvk::CloseDisplayPort(moved);
    EXPECT_FALSE(moved.IsOpen());
    tvk::SendByte(moved, 1);
    tvk::SendFrame(moved, CountingFrame(0));
    tvk::CloseDisplayPort(moved);

    EXPECT_EQ(line.Read(1, 50ms), "");
}

// Stops the reader side from taking more bytes.
enum class Stall { FlowHeldByXoff, QueueFull };

void PrintTo(Stall stall, std::ostream* out) {
    *out << (stall == Stall::FlowHeldByXoff ? "FlowHeldByXoff" : "QueueFull");
}

// Makes the port side stop sending on XOFF, as a line with software flow control does.
void ObeyFlowControl(const PseudoTerminal& line) {
    termios settings = SettingsOf(line.PortSide());
    settings.c_iflag |= IXON;
    ASSERT_EQ(tcsetattr(line.PortSide(), TCSANOW, &settings), 0);
}

// Holds the port's line still, with XOFF or by filling the queue with 'x' from the port side.
void StallLine(PseudoTerminal& line, const DisplayPort& port, Stall stall) {
    if (stall == Stall::FlowHeldByXoff) {
        ASSERT_TRUE(line.Write("\x13"));
        pollfd watch{port.Handle(), POLLOUT, 0};
        for (int i = 0; i < 100 && poll(&watch, 1, 0) == 1; ++i) std::this_thread::sleep_for(10ms);
    } else {
        // The kernel moves bytes on towards the reader in the background, so fill until the
        // queue stays full after a pause.
        const std::string filler(4096, 'x');
        for (int round = 0; round < 100; ++round) {
            while (write(line.PortSide(), filler.data(), filler.size()) > 0) {
            }
            ASSERT_EQ(errno, EAGAIN);
            std::this_thread::sleep_for(20ms);
            pollfd watch{port.Handle(), POLLOUT, 0};
            if (poll(&watch, 1, 0) == 0) break;
        }
    }
    pollfd watch{port.Handle(), POLLOUT, 0};
    ASSERT_EQ(poll(&watch, 1, 0), 0) << "the port still takes bytes";
}

// Everything the reader gets until the line has been quiet for a while, filler dropped.
std::string DrainFrames(const PseudoTerminal& line) {
    std::string bytes = line.Read(1 << 20, 300ms);
    bytes.erase(0, bytes.find_first_not_of('x'));
    return bytes;
}

// Whether `bytes` is whole counting frames, each starting further on than the one before.
::testing::AssertionResult WholeFramesInOrder(const std::string& bytes) {
    if (bytes.size() % tvk::FrameColumns != 0) {
        return ::testing::AssertionFailure() << bytes.size() << " bytes are no whole frames";
    }
    int last = -1;
    for (std::size_t at = 0; at < bytes.size(); at += tvk::FrameColumns) {
        const int first = static_cast<unsigned char>(bytes[at]);
        if (bytes.compare(at, tvk::FrameColumns, AsBytes(CountingFrame(first))) != 0 ||
            first <= last) {
            return ::testing::AssertionFailure()
                   << "frame " << at / tvk::FrameColumns << " is cut or out of order";
        }
        last = first;
    }
    return ::testing::AssertionSuccess();
}

class StalledReader : public testing::TestWithParam<std::tuple<Stall, tvk::PortWrites>> {};

// A stall holds the first send for about a second; later sends return at once, skipping their
// frames, while the line takes nothing; when it runs again the stalled frame goes out whole,
// first.
TEST_P(StalledReader, HoldsOneSendThenSkipsAndFinishesTheFrameWhenTheLineRuns) {
    const auto [stall, writes] = GetParam();
    PseudoTerminal line;
    ObeyFlowControl(line);
    DisplayPort port = tvk::OpenDisplayPort(line.PortName(), tvk::PortBaudRate, writes);
    ASSERT_TRUE(port.IsOpen());
    StallLine(line, port, stall);

    auto start = Clock::now();
    EXPECT_EQ(tvk::SendFrame(port, CountingFrame(0)), SendStatus::Stalled);
    auto elapsed = Clock::now() - start;
    EXPECT_GE(elapsed, 900ms);
    EXPECT_LT(elapsed, 3s);

    start = Clock::now();
    EXPECT_EQ(tvk::SendFrame(port, CountingFrame(10)), SendStatus::Stalled);
    EXPECT_LT(Clock::now() - start, 500ms) << "a second send waited out the stall again";

    if (stall == Stall::FlowHeldByXoff) {
        ASSERT_TRUE(line.Write("\x11"));
    }
    std::thread reader([&] {
        EXPECT_EQ(DrainFrames(line), AsBytes(CountingFrame(0)) + AsBytes(CountingFrame(20)));
    });
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(tvk::SendFrame(port, CountingFrame(20)), SendStatus::Sent);
    reader.join();
}

INSTANTIATE_TEST_SUITE_P(Readers, StalledReader,
                         testing::Combine(testing::Values(Stall::FlowHeldByXoff, Stall::QueueFull),
                                          BothWrites));

class TricklingReader : public testing::TestWithParam<tvk::PortWrites> {};

// A reader that lets a byte through now and then: every send still returns within about a
// second plus its wire time, and once the line runs freely every frame arrives whole and in
// order, so a board that counts bytes stays in step.
TEST_P(TricklingReader, BoundsEachSendAndKeepsFramesWhole) {
    PseudoTerminal line;
    ObeyFlowControl(line);
    DisplayPort port = tvk::OpenDisplayPort(line.PortName(), tvk::PortBaudRate, GetParam());
    ASSERT_TRUE(port.IsOpen());
    StallLine(line, port, Stall::FlowHeldByXoff);

    std::string received;
    std::atomic<bool> trickling{true};
    std::thread reader([&] {
        // Releasing the line and stopping it again straight away lets a byte or so through.
        while (trickling) {
            ASSERT_TRUE(line.Write("\x11"));
            ASSERT_TRUE(line.Write("\x13"));
            received += line.Read(1 << 16, 50ms);
        }
        ASSERT_TRUE(line.Write("\x11"));
        received += line.Read(1 << 20, 300ms);
    });
    for (int frame = 0; frame < 3; ++frame) {
        const auto start = Clock::now();
        tvk::SendFrame(port, CountingFrame(frame * 10));
        EXPECT_LT(Clock::now() - start, 3s) << "frame " << frame;
    }
    trickling = false;
    std::this_thread::sleep_for(100ms);
    for (int frame = 3; frame < 6; ++frame) {
        EXPECT_EQ(tvk::SendFrame(port, CountingFrame(frame * 10)), SendStatus::Sent);
    }
    reader.join();
    EXPECT_TRUE(WholeFramesInOrder(received));
    EXPECT_EQ(received.substr(received.size() - tvk::FrameColumns), AsBytes(CountingFrame(50)));
}

INSTANTIATE_TEST_SUITE_P(Writes, TricklingReader, BothWrites, WritesName);

// The port's old line settings come back when it is closed, so a terminal used by mistake is
// not left raw.
TEST(DisplayPort, CloseRestoresTheLineSettingsFoundAtOpen) {
    PseudoTerminal line;
    termios before = SettingsOf(line.PortSide());
    before.c_lflag |= ICANON | ECHO | ISIG;
    before.c_oflag |= OPOST | ONLCR;
    before.c_iflag |= ICRNL;
    cfsetospeed(&before, B38400);
    cfsetispeed(&before, B38400);
    ASSERT_EQ(tcsetattr(line.PortSide(), TCSANOW, &before), 0);
    before = SettingsOf(line.PortSide());

    DisplayPort port = tvk::OpenDisplayPort(line.PortName(), tvk::PortBaudRate);
    ASSERT_TRUE(port.IsOpen());
    std::thread reader([&] { line.Read(tvk::FrameColumns); });
    tvk::SendFrame(port, CountingFrame(0));
    reader.join();
    tvk::CloseDisplayPort(port);

    const termios after = SettingsOf(line.PortSide());
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
}

// A user without rights to the device is told so. Needs root to switch to another user.
TEST(OpenDisplayPort, UserWithoutRightsGetsNoPermission) {
    if (geteuid() != 0) GTEST_SKIP() << "switching to a user without rights needs root";
    PseudoTerminal line;
    ASSERT_EQ(chmod(line.PortName().c_str(), 0600), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        const DisplayPort port = tvk::OpenDisplayPort(line.PortName(), tvk::PortBaudRate);
        _exit(port.IsOpen() ? 1 : port.Error() == PortError::NoPermission ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: opened, 2: another reason, 3: no user switch";
}

// What a user without rights to the device is told, opening it as a user the test switches to:
// the device's owner, group and mode, the user's name and groups, and which of them stops it.
// Needs root to hand the device over and to switch users.
TEST(OpenDisplayPort, NoPermissionSaysWhoOwnsTheDeviceAndWhoAsks) {
    if (geteuid() != 0) GTEST_SKIP() << "handing a device over and switching users needs root";
    const group* dialout = getgrnam("dialout");
    const passwd* nobody = getpwnam("nobody");
    if (!dialout || !nobody) GTEST_SKIP() << "no dialout group or nobody user on this machine";
    const gid_t dialoutGid = dialout->gr_gid;
    const uid_t nobodyUid = nobody->pw_uid;
    const gid_t nobodyGid = nobody->pw_gid;
    const std::string nobodyGroup = getgrgid(nobodyGid) ? getgrgid(nobodyGid)->gr_name : "";

    const struct {
        const char* what;
        uid_t owner;
        gid_t group;
        mode_t mode;
        bool inDialout;  // whether the user who opens it is in the dialout group
        std::string wanted;
    } cases[] = {
        // The simulator's pseudo-terminal as root made it, opened by a service in dialout.
        {"root's 0600", 0, 0, 0600, true,
         "belongs to root, group root, mode 0600 (rw-------); this program runs as nobody, in the "
         "groups " +
             nobodyGroup + ", dialout: only root may read and write it"},
        {"the group's, user not in it", 0, dialoutGid, 0660, false,
         "belongs to root, group dialout, mode 0660 (rw-rw----); this program runs as nobody, in "
         "the groups " +
             nobodyGroup + ": only root and the group dialout may read and write it"},
        {"the group may only read", 0, dialoutGid, 0640, true,
         "mode 0640 (rw-r-----); this program runs as nobody, in the groups " + nobodyGroup +
             ", dialout: its group dialout may not read and write it"},
        {"the user's own, read only", nobodyUid, 0, 0400, false,
         "belongs to nobody, group root, mode 0400 (r--------); this program runs as nobody, in "
         "the groups " +
             nobodyGroup + ": its owner may not read and write it"},
    };
    for (const auto& c : cases) {
        PseudoTerminal line;
        ASSERT_EQ(chown(line.PortName().c_str(), c.owner, c.group), 0);
        ASSERT_EQ(chmod(line.PortName().c_str(), c.mode), 0);
        int told[2];
        ASSERT_EQ(pipe(told), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(told[0]);
            std::vector<gid_t> groups{nobodyGid};
            if (c.inDialout) groups.push_back(dialoutGid);
            if (setgroups(groups.size(), groups.data()) != 0 || setgid(nobodyGid) != 0 ||
                setuid(nobodyUid) != 0) {
                _exit(3);
            }
            const DisplayPort port = tvk::OpenDisplayPort(line.PortName(), tvk::PortBaudRate);
            const std::string message = tvk::DescribePortFailure(port);
            if (write(told[1], message.data(), message.size()) < 0) _exit(4);
            _exit(port.IsOpen() ? 1 : port.Error() == PortError::NoPermission ? 0 : 2);
        }
        close(told[1]);
        std::string message;
        char buffer[512];
        for (ssize_t got; (got = read(told[0], buffer, sizeof buffer)) > 0;) {
            message.append(buffer, static_cast<std::size_t>(got));
        }
        close(told[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << c.what << ": 1 opened, 2 another reason, 3 no switch";
        EXPECT_TRUE(message.starts_with("no permission to open the port: " + line.PortName() + " "))
            << c.what << ": " << message;
        EXPECT_TRUE(message.ends_with(c.wanted)) << c.what << ": " << message;
    }
}

// The worst case for a vanishing reader: a session leader with no controlling terminal, the
// process that opening a terminal without care would hand a hangup signal to.
TEST(SendFrameDeathTest, ReaderVanishingMidFrameDoesNotKillTheSender) {
    EXPECT_EXIT(
        {
            setsid();
            std::signal(SIGHUP, SIG_DFL);
            std::signal(SIGPIPE, SIG_DFL);
            PseudoTerminal line;
            DisplayPort port = tvk::OpenDisplayPort(line.PortName(), tvk::PortBaudRate);
            if (!port.IsOpen()) std::_Exit(2);
            line.ClosePortSide();  // the port is now the only thing holding the line up
            std::thread reader([&] {
                line.Read(60);
                line.CloseMaster();
            });
            tvk::SendFrame(port, CountingFrame(0));
            reader.join();
            tvk::SendFrame(port, CountingFrame(1));
            tvk::SendByte(port, 1);
            tvk::CloseDisplayPort(port);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
