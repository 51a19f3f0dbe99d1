/*
 * Feeds byte chunks with made-up arrival times to the frame cutter and checks which 180-byte
 * frames come out, so no test has to sleep. The table cases number the stream's bytes upwards,
 * which lets a frame's contents tell where in the stream it began, and then compare the counters
 * and the bytes left over. Two separate tests cover time passing without new bytes and bytes that
 * queued up while the reader was late.
 */
#include "frame_cutter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace {

using namespace std::chrono_literals;
using tvksim::Clock;
using tvksim::FrameCutter;

const auto Gap = 60ms;
const Clock::time_point Start{1h};

struct Arrival {
    std::chrono::milliseconds at;
    std::size_t bytes;
};

struct StreamCase {
    friend void PrintTo(const StreamCase& param, std::ostream* out) { *out << param.name; }

    const char* name;
    std::vector<Arrival> arrivals;
    // Where in the stream each frame starts (the stream's bytes count up from 0).
    std::vector<std::size_t> frameStarts;
    // Counts unfinished frames, not bytes: the last case below loses 100 bytes and expects 1.
    std::int64_t dropped;
    // Bytes of an unfinished frame still held at the end: 450 bytes make two frames of 180 and
    // leave 90.
    std::size_t pending;
};

class FrameCutting : public testing::TestWithParam<StreamCase> {};

TEST_P(FrameCutting, FindsTheFramesInTheStream) {
    const StreamCase& param = GetParam();
    FrameCutter cutter(Gap);
    std::vector<tvk::DisplayFrame> frames;
    std::size_t sent = 0;
    for (const Arrival& arrival : param.arrivals) {
        std::vector<tvk::ColumnByte> bytes(arrival.bytes);
        // The cast wraps at 256, so stream byte 280 is sent as 24; the check below casts the same
        // way.
        for (auto& byte : bytes) byte = static_cast<tvk::ColumnByte>(sent++);
        for (const auto& frame : cutter.Take(bytes, Start + arrival.at)) frames.push_back(frame);
    }

    // Has to stop the test on a mismatch, since the loop indexes frameStarts by frame number.
    ASSERT_EQ(frames.size(), param.frameStarts.size());
    for (std::size_t f = 0; f < frames.size(); ++f) {
        for (std::size_t i = 0; i < frames[f].size(); ++i) {
            ASSERT_EQ(frames[f][i], static_cast<tvk::ColumnByte>(param.frameStarts[f] + i))
                << "frame " << f << ", column " << i;
        }
    }
    EXPECT_EQ(cutter.Stats().frames, static_cast<std::int64_t>(frames.size()));
    EXPECT_EQ(cutter.Stats().droppedPartials, param.dropped);
    EXPECT_EQ(cutter.Stats().bytes, static_cast<std::int64_t>(sent));
    EXPECT_EQ(cutter.PendingBytes(), param.pending);
}

// With 18 pieces 59 ms apart one frame takes 1003 ms, so the pause between pieces must count, not
// the age of the frame.
std::vector<Arrival> InPieces(std::size_t pieces, std::size_t bytes,
                              std::chrono::milliseconds every) {
    std::vector<Arrival> arrivals;
    for (std::size_t i = 0; i < pieces; ++i) {
        arrivals.push_back({every * static_cast<int>(i), bytes});
    }
    return arrivals;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, FrameCutting,
    testing::Values(
        StreamCase{"OneFrameAtOnce", {{0ms, 180}}, {0}, 0, 0},
        StreamCase{"OneFrameInPiecesWithinTheGap", InPieces(18, 10, 59ms), {0}, 0, 0},
        StreamCase{"FramesBackToBackInOddPieces", InPieces(9, 50, 1ms), {0, 180}, 0, 90},
        StreamCase{"HalfFrameDroppedAfterASilence", {{0ms, 90}, {200ms, 180}}, {90}, 1, 0},
        StreamCase{"SilenceOfExactlyTheGapContinues", {{0ms, 90}, {60ms, 90}}, {0}, 0, 0},
        StreamCase{
            "SilenceBetweenWholeFramesDropsNothing", {{0ms, 180}, {500ms, 180}}, {0, 180}, 0, 0},
        StreamCase{"ChunkArrivingAfterASilenceStartsAFrameAndRunsOn",
                   {{0ms, 100}, {100ms, 400}},
                   {100, 280},
                   1,
                   40}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FrameCutter, SilenceAloneDropsTheUnfinishedFrame) {
    FrameCutter cutter(Gap);
    const std::vector<tvk::ColumnByte> half(90, 0xFF);
    cutter.Take(half, Start);

    cutter.NoteTime(Start + Gap);
    EXPECT_EQ(cutter.PendingBytes(), 90u) << "a pause of exactly the gap is no silence";
    cutter.NoteTime(Start + Gap + 1ms);
    EXPECT_EQ(cutter.PendingBytes(), 0u);
    EXPECT_EQ(cutter.Stats().droppedPartials, 1);
    // Nothing is pending any more, so further silence must leave the count alone.
    cutter.NoteTime(Start + 10 * Gap);
    EXPECT_EQ(cutter.Stats().droppedPartials, 1) << "counted once";
}

TEST(FrameCutter, BytesThatWaitedForALateReaderFollowOn) {
    FrameCutter cutter(Gap);
    const std::vector<tvk::ColumnByte> half(90, 0x55);
    cutter.Take(half, Start);

    // Has to come before Take: 200 ms is more than the gap, and without this note the first 90
    // bytes would be dropped, as in HalfFrameDroppedAfterASilence.
    cutter.NoteBytesWaiting(Start + 200ms);  // the reader was held up; the rest was queued
    const auto frames = cutter.Take(half, Start + 200ms);

    EXPECT_EQ(frames.size(), 1u);
    EXPECT_EQ(cutter.Stats().droppedPartials, 0);
}

}  // namespace
