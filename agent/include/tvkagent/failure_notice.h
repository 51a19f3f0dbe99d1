#pragma once

// When to say that something keeps failing (the broker cannot be reached, say): at once when it
// starts failing, again at once when the reason changes, and otherwise once every `period` for as
// long as it goes on, so that a log tells what is wrong without a line for every try.

#include <chrono>
#include <string>

namespace tvk::agent {

class FailureNotice {
  public:
    using Clock = std::chrono::steady_clock;

    enum class Say { Nothing, Started, StillFailing };

    explicit FailureNotice(Clock::duration period) : period_(period) {}

    // A failure for `why` at `now`: whether, and how, to say it.
    Say Failed(const std::string& why, Clock::time_point now) {
        if (!failing_) {
            failing_ = true;
            since_ = now;
        } else if (why == said_ && now - saidAt_ < period_) {
            return Say::Nothing;
        }
        const bool started = said_.empty() || saidAt_ < since_;
        said_ = why;
        saidAt_ = now;
        return started ? Say::Started : Say::StillFailing;
    }

    // It works again: the next failure is said at once.
    void Over() { failing_ = false; }

    // Since when it has been failing.
    Clock::time_point Since() const { return since_; }

  private:
    Clock::duration period_;
    bool failing_ = false;
    Clock::time_point since_{};
    std::string said_;
    Clock::time_point saidAt_{};
};

}  // namespace tvk::agent
