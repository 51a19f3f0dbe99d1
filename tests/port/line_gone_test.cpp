// Finding out, without sending, that the device behind a port has gone.

#include <gtest/gtest.h>

#include "tvk/port.h"
#include "tvktest/pseudo_terminal.h"

namespace {

TEST(LineIsGone, OnlyOnceTheFarSideHasClosed) {
    tvktest::PseudoTerminal terminal;
    tvk::DisplayPort port = tvk::OpenDisplayPort(terminal.PortName(), tvk::PortBaudRate);
    ASSERT_TRUE(port.IsOpen());
    terminal.ClosePortSide();
    EXPECT_FALSE(tvk::LineIsGone(port));  // a line that rests is still there
    terminal.CloseMaster();               // as when the board's adapter is pulled
    EXPECT_TRUE(tvk::LineIsGone(port));
    EXPECT_FALSE(tvk::LineIsGone(tvk::DisplayPort()));  // no port: nothing has gone
}

}  // namespace
