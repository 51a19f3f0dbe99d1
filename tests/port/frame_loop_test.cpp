// The frame loop (core/src/port.cpp) over a serial driver of its own making: a queue that takes
// bytes while software flow control holds the line, as a UART's driver does. A pseudo-terminal
// cannot stand in here: held by XOFF, it refuses the bytes rather than queueing them, and it
// reports nothing queued, so it shows only the stall of a frame that went in part.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "port_backend.h"
#include "tvk/port.h"

namespace tvk {

struct detail::SavedLine {};

void detail::SavedLineDeleter::operator()(SavedLine* saved) const {
    delete saved;
}

namespace {

using Clock = detail::Clock;

// The driver: a queue of `capacity` bytes that goes out on the wire at once unless XOFF holds it.
class ScriptedDriver {
  public:
    static constexpr std::size_t Capacity = 4096;

    void Reset() {
        const std::lock_guard lock(mutex_);
        queue_.clear();
        wire_.clear();
        held_ = false;
        writes_ = 0;
    }
    void Xoff() {
        const std::lock_guard lock(mutex_);
        held_ = true;
    }
    void Xon() {
        const std::lock_guard lock(mutex_);
        held_ = false;
        Flow();
    }

    // Lets `count` held bytes onto the wire while XOFF still holds the rest.
    void Release(std::size_t count) {
        const std::lock_guard lock(mutex_);
        for (; count > 0 && !queue_.empty(); --count) {
            wire_.push_back(static_cast<char>(queue_.front()));
            queue_.pop_front();
        }
    }

    // One write handed to the driver, whatever it takes of it.
    void CountWrite() {
        const std::lock_guard lock(mutex_);
        ++writes_;
    }
    int Writes() {
        const std::lock_guard lock(mutex_);
        return writes_;
    }

    bool Put(ColumnByte value) {
        const std::lock_guard lock(mutex_);
        Flow();
        if (queue_.size() >= Capacity) return false;
        queue_.push_back(value);
        Flow();
        return true;
    }
    std::int64_t Queued() {
        const std::lock_guard lock(mutex_);
        Flow();
        return static_cast<std::int64_t>(queue_.size());
    }
    void Discard() {
        const std::lock_guard lock(mutex_);
        queue_.clear();
    }
    std::string Wire() {
        const std::lock_guard lock(mutex_);
        return wire_;
    }

  private:
    void Flow() {
        if (held_) return;
        wire_.append(queue_.begin(), queue_.end());
        queue_.clear();
    }

    std::mutex mutex_;
    std::deque<ColumnByte> queue_;
    std::string wire_;
    bool held_ = false;
    int writes_ = 0;
};

ScriptedDriver driver;

constexpr NativePortHandle ScriptedHandle = 3;

}  // namespace

// The backend the frame loop is built with in this test.
namespace detail {

NativeOpen OpenNative(std::string_view, int) {
    NativeOpen opened;
    opened.handle = ScriptedHandle;
    opened.saved = new SavedLine;
    return opened;
}

Handed WriteSomeBefore(NativePortHandle, std::span<const ColumnByte> bytes,
                       Clock::time_point deadline) {
    driver.CountWrite();
    for (;;) {
        std::size_t taken = 0;
        while (taken < bytes.size() && driver.Put(bytes[taken])) ++taken;
        if (taken > 0) return {ByteWrite::Written, taken};
        if (Clock::now() >= deadline) return {ByteWrite::TimedOut};
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::int64_t QueuedBytes(NativePortHandle) {
    return driver.Queued();
}

void DiscardQueued(NativePortHandle) {
    driver.Discard();
}

void CloseNative(NativePortHandle, const SavedLine*) {}

}  // namespace detail

namespace {

using namespace std::chrono_literals;

DisplayFrame CountingFrame(int first) {
    DisplayFrame frame;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        frame[i] = static_cast<ColumnByte>(first + static_cast<int>(i));
    }
    return frame;
}

std::string AsBytes(const DisplayFrame& frame) {
    return std::string(frame.begin(), frame.end());
}

// The frame went into the driver whole, and XOFF keeps it there: the send that waited for it
// has already given the line its second, so the next one looks once and returns at once, as a
// frame stalled part way does, rather than waiting out the second again. Once XON comes, the
// held frame goes first, whole, and sending runs as before.
class HeldQueue : public testing::TestWithParam<PortWrites> {};

TEST_P(HeldQueue, AFrameHeldWholeByXoffMakesTheNextSendReturnStalledAtOnce) {
    driver.Reset();
    driver.Xoff();
    DisplayPort port = OpenDisplayPort("scripted", PortBaudRate, GetParam());
    ASSERT_TRUE(port.IsOpen());

    auto start = Clock::now();
    EXPECT_EQ(SendFrame(port, CountingFrame(0)), SendStatus::Sent);
    const auto waited = Clock::now() - start;
    EXPECT_GE(waited, 900ms);
    EXPECT_LT(waited, 3s);
    ASSERT_EQ(driver.Queued(), static_cast<std::int64_t>(FrameColumns)) << "held whole";

    for (const int first : {10, 20}) {
        start = Clock::now();
        EXPECT_EQ(SendFrame(port, CountingFrame(first)), SendStatus::Stalled) << first;
        EXPECT_LT(Clock::now() - start, 300ms) << "a send waited out the stall again";
    }
    EXPECT_EQ(driver.Queued(), static_cast<std::int64_t>(FrameColumns));

    driver.Xon();
    EXPECT_EQ(SendFrame(port, CountingFrame(30)), SendStatus::Sent);
    EXPECT_EQ(driver.Wire(), AsBytes(CountingFrame(0)) + AsBytes(CountingFrame(30)));
    CloseDisplayPort(port);
}

// XOFF held a whole frame in the driver; then the line lets some of it go but not all. It moves,
// so sending resumes rather than skipping frames until the queue is empty.
TEST_P(HeldQueue, AQueueThatShrinksWithoutEmptyingCountsAsMoving) {
    driver.Reset();
    driver.Xoff();
    DisplayPort port = OpenDisplayPort("scripted", PortBaudRate, GetParam());
    ASSERT_TRUE(port.IsOpen());
    EXPECT_EQ(SendFrame(port, CountingFrame(0)), SendStatus::Sent);
    ASSERT_EQ(SendFrame(port, CountingFrame(10)), SendStatus::Stalled);

    driver.Release(100);
    EXPECT_EQ(SendFrame(port, CountingFrame(20)), SendStatus::Sent);
    EXPECT_EQ(driver.Queued(), static_cast<std::int64_t>(80 + FrameColumns)) << "not handed over";
    driver.Xon();
    EXPECT_EQ(driver.Wire(), AsBytes(CountingFrame(0)) + AsBytes(CountingFrame(20)));
    CloseDisplayPort(port);
}

INSTANTIATE_TEST_SUITE_P(Writes, HeldQueue,
                         testing::Values(PortWrites::EachByte, PortWrites::Blocks));

// On a line that takes every byte at once, block writes hand a frame over in one write, and
// byte writes in one a column.
TEST(Writes, PerFrameAreOneInBlocksAndOneAColumnOtherwise) {
    for (const auto& [writes, expected] :
         {std::pair{PortWrites::Blocks, 1}, std::pair{PortWrites::EachByte, 180}}) {
        driver.Reset();
        DisplayPort port = OpenDisplayPort("scripted", PortBaudRate, writes);
        ASSERT_TRUE(port.IsOpen());
        for (const int first : {0, 10, 20}) {
            const int before = driver.Writes();
            EXPECT_EQ(SendFrame(port, CountingFrame(first)), SendStatus::Sent);
            EXPECT_EQ(driver.Writes() - before, expected) << "frame " << first;
        }
        EXPECT_EQ(driver.Wire(), AsBytes(CountingFrame(0)) + AsBytes(CountingFrame(10)) +
                                     AsBytes(CountingFrame(20)));
        CloseDisplayPort(port);
    }
}

}  // namespace

}  // namespace tvk
