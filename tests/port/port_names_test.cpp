/*
 * Checks how a typed port name becomes a device path. COM numbers, in any letter case, count from
 * 1 and ttyS from 0, so com12 gives /dev/ttyS11; other plain names go under /dev.
 */
#include <gtest/gtest.h>

#include "tvk/detail/port_posix.h"

namespace {

struct NameCase {
    const char* portName;
    const char* devicePath;  // empty: the name is refused
};

class PortName : public testing::TestWithParam<NameCase> {};

TEST_P(PortName, MapsToItsDevice) {
    EXPECT_EQ(tvk::detail::DevicePathForPortName(GetParam().portName), GetParam().devicePath);
}

// A slash is accepted in a path that starts with one, so pts/7 is refused, and so are the plain
// names with two dots.
INSTANTIATE_TEST_SUITE_P(
    Names, PortName,
    testing::Values(NameCase{"COM1", "/dev/ttyS0"}, NameCase{"com12", "/dev/ttyS11"},
                    NameCase{"CoM3", "/dev/ttyS2"},
                    NameCase{"COM0", "/dev/COM0"},    // not a COM number: an ordinary name
                    NameCase{"COM1x", "/dev/COM1x"},  // likewise
                    NameCase{"ttyUSB0", "/dev/ttyUSB0"}, NameCase{"/dev/pts/7", "/dev/pts/7"},
                    NameCase{"/tmp/../dev/ttyS0", "/tmp/../dev/ttyS0"},  // paths stand as typed
                    NameCase{"", ""}, NameCase{"pts/7", ""}, NameCase{"..", ""},
                    NameCase{"ttyS0..", ""}));

}  // namespace
