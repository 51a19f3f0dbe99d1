#pragma once

// A sink for a serial port that may not be there yet, or may go away (the device unplugged). It
// has no line until the port opens; it tries to open it when first asked and then at most once a
// `retry`, and says how each try went ("open", or why not). A line that vanishes, found while
// the line rests or by a send, is closed and said to be gone; the sink then has no line until a
// later try opens the port again.
//
// Not thread-safe: one loop owns it.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "tvk/frame_sink.h"
#include "tvk/port.h"
#include "tvk/result.h"

namespace tvk {

// What the sink sends to while it is open: the port, or a test's own line.
class PortLine : public FrameSink {
  public:
    // Whether the device behind the line has gone, without sending anything.
    virtual bool Gone() const = 0;
    // As Send, but the frame's last byte goes only once `beforeLastByte` has returned (see
    // SendFrame in tvk/port.h).
    virtual SendStatus SendHolding(const DisplayFrame& frame,
                                   const std::function<void()>& beforeLastByte) = 0;
};

class ReconnectingPort : public FrameSink {
  public:
    using Clock = std::chrono::steady_clock;
    // Opens the line; the failure's message says why it did not open.
    using Opener = std::function<Result<std::unique_ptr<PortLine>, PortError>()>;

    struct Hooks {
        Opener open;
        std::function<Clock::time_point()> clock = [] { return Clock::now(); };
        // Each try's outcome: "open", or why not.
        std::function<void(const std::string& state)> tried = [](const std::string&) {};
        // An open line has vanished; the sink has closed it.
        std::function<void()> lost = [] {};
    };

    // The display's port `portName` at the display's baud rate.
    static Opener DisplayPortOpener(std::string portName, PortWrites writes);

    ReconnectingPort(std::chrono::milliseconds retry, Hooks hooks);

    // Opens the port when it is closed and a try is due; closes a line that has vanished.
    bool HasLine() override;
    SendStatus Send(const DisplayFrame& frame) override;

    // The next frame that goes whole waits for `beforeLastByte` before its last byte (a frame the
    // board must not have before something is done); until one has, later calls replace it.
    void HoldNextFrameFor(std::function<void()> beforeLastByte);

    bool IsOpen() const { return line_ != nullptr; }

  private:
    void TryOpen();
    void Lose();

    const std::chrono::milliseconds retry_;
    const Hooks hooks_;
    std::unique_ptr<PortLine> line_;
    bool tried_ = false;
    Clock::time_point nextTry_{};
    std::function<void()> beforeNextFrame_;
};

}  // namespace tvk
