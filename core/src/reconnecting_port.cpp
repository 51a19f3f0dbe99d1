/*
 * Sends frames over a line that may vanish and come back, reopening it on demand with no thread or
 * timer of its own. Send first asks HasLine, which drops a dead line and tries to open another
 * once the retry time has passed. A send that finds no line drops it too. Time, opening and
 * reports all go through the hooks.
 */
#include "tvk/reconnecting_port.h"

#include <utility>

namespace tvk {

namespace {

class DisplayPortLine : public PortLine {
  public:
    explicit DisplayPortLine(DisplayPort port) : port_(std::move(port)) {}
    SendStatus Send(const DisplayFrame& frame) override { return SendFrame(port_, frame); }
    SendStatus SendHolding(const DisplayFrame& frame,
                           const std::function<void()>& beforeLastByte) override {
        return SendFrame(port_, frame, beforeLastByte);
    }
    bool Gone() const override { return LineIsGone(port_); }

  private:
    DisplayPort port_;
};

}  // namespace

ReconnectingPort::Opener ReconnectingPort::DisplayPortOpener(std::string portName,
                                                             PortWrites writes) {
    return
        [portName = std::move(portName), writes]() -> Result<std::unique_ptr<PortLine>, PortError> {
            DisplayPort port = OpenDisplayPort(portName, PortBaudRate, writes);
            if (!port.IsOpen()) return Failure<PortError>{port.Error(), DescribePortFailure(port)};
            return std::unique_ptr<PortLine>(std::make_unique<DisplayPortLine>(std::move(port)));
        };
}

ReconnectingPort::ReconnectingPort(std::chrono::milliseconds retry, Hooks hooks)
    : retry_(retry), hooks_(std::move(hooks)) {}

bool ReconnectingPort::HasLine() {
    if (line_ && line_->Gone()) Lose();
    if (!line_) TryOpen();
    return line_ != nullptr;
}

SendStatus ReconnectingPort::Send(const DisplayFrame& frame) {
    if (!HasLine()) return SendStatus::NoLine;
    const SendStatus sent =
        beforeNextFrame_ ? line_->SendHolding(frame, beforeNextFrame_) : line_->Send(frame);
    // Only a sent frame uses up the hold; after any other result it stays and goes with the next
    // frame.
    if (sent == SendStatus::Sent) beforeNextFrame_ = {};
    if (sent == SendStatus::NoLine) Lose();
    return sent;
}

void ReconnectingPort::HoldNextFrameFor(std::function<void()> beforeLastByte) {
    beforeNextFrame_ = std::move(beforeLastByte);
}

void ReconnectingPort::TryOpen() {
    const Clock::time_point now = hooks_.clock();
    if (tried_ && now < nextTry_) return;
    tried_ = true;
    // Counted from the start of the attempt: with a retry of 1000 ms, an open tried at 5000 that
    // fails is repeated no sooner than 6000, however often frames arrive.
    nextTry_ = now + retry_;
    auto opened = hooks_.open();
    if (opened) {
        line_ = std::move(*opened);
        hooks_.tried("open");
    } else {
        hooks_.tried(opened.Message());
    }
}

void ReconnectingPort::Lose() {
    line_.reset();  // closes the port
    // Sets the wait anew, so the TryOpen that follows in HasLine does not reopen at once when
    // `retry_` is above zero.
    nextTry_ = hooks_.clock() + retry_;
    hooks_.lost();
}

}  // namespace tvk
