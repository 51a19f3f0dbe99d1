/*
 * Runs pictures through the ticker tick by tick and compares the frames sent with frames worked
 * out directly from the picture's bytes. Load writes a picture to a temporary file and reads it
 * into the fixture's TickerState, which Tick then advances. A tick sends the frame cut on the tick
 * before and then cuts the next one, so ticker.position runs ahead of what is shown, and the first
 * frame after a start or reset is a leftover. Expected positions count from the start of 180 dark
 * lead-in columns that precede the picture.
 */
#include "tvkticker/running_picture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tvk/files.h"
#include "tvktest/temp_dir.h"

namespace {

using tvk::DisplayFrame;
using tvk::FrameColumns;
using tvktest::TempDir;
using tvkticker::LoadResult;

// A picture whose columns are all lit and tell apart: column k holds (k mod 255) + 1.
std::string Picture(std::size_t columns) {
    std::string picture(columns, '\0');
    // The values run from 1 to 255 and then repeat, so column 255 holds 1 again. Zero is left out
    // because it could not be told from a dark column.
    for (std::size_t k = 0; k < columns; ++k) picture[k] = static_cast<char>(k % 255 + 1);
    return picture;
}

// What the display shows when the line stands at `position`: the picture's column 0 at display
// column 180 - position, dark wherever the picture is not.
DisplayFrame SeenAt(const std::string& picture, std::int64_t position) {
    DisplayFrame seen{};
    for (int column = 0; column < FrameColumns; ++column) {
        // Signed arithmetic, since the result is negative during the lead-in. At position 185,
        // display column 0 shows picture column 5; at position 10, display column 170 shows
        // picture column 0.
        const std::int64_t pictureColumn = column + position - FrameColumns;
        if (pictureColumn >= 0 && pictureColumn < static_cast<std::int64_t>(picture.size())) {
            seen[column] = static_cast<tvk::ColumnByte>(picture[pictureColumn]);
        }
    }
    return seen;
}

constexpr DisplayFrame Dark{};

class Ticker : public testing::Test {
  protected:
    LoadResult Load(const std::string& picture) {
        tvk::File file = tvk::OpenFile(dir.Write("picture.tvk", picture), "rb");
        // ADD_FAILURE rather than an ASSERT, which can only be used in functions returning void.
        if (!file) ADD_FAILURE() << "cannot open the picture just written";
        return file ? tvkticker::LoadRunningPicture(ticker, file.get()) : LoadResult::Unreadable;
    }

    // One timer tick of the window: the prepared frame goes out, then the next one is cut.
    DisplayFrame Tick(int speed) {
        // Copied before the step, which overwrites ticker.frame with the next cut.
        const DisplayFrame sent = ticker.frame;
        tvk::StepTicker(ticker, speed);
        return sent;
    }

    TempDir dir;
    tvk::TickerState ticker;
};

struct CycleCase {
    const char* name;
    std::size_t pictureColumns;
    int speed;
    // This is the lead-in plus the picture, divided by the speed and rounded up: (180 + 5) / 10
    // gives 19.
    int cycleFrames;  // frames from one dark lead-in to the next
};

void PrintTo(const CycleCase& c, std::ostream* out) {
    *out << c.name;
}

// Ticker already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TickerCycle : public Ticker, public testing::WithParamInterface<CycleCase> {};

TEST_P(TickerCycle, CutsEveryStepBelowTotalThenWrapsToExactlyZero) {
    const CycleCase& c = GetParam();
    const std::string picture = Picture(c.pictureColumns);
    ASSERT_EQ(Load(picture), LoadResult::Loaded);
    EXPECT_EQ(tvk::TickerLength(ticker), c.pictureColumns + tvk::LeadInColumns(ticker));

    EXPECT_EQ(Tick(c.speed), Dark) << "the frame left from before the start";
    for (int cycle = 0; cycle < 2; ++cycle) {
        for (int k = 0; k < c.cycleFrames; ++k) {
            // This tick sends cut k and makes the next one.
            const int nextCut = (k + 1) % c.cycleFrames * c.speed;
            // With 185 columns at speed 10, k = 18 finds the position already at 0: the step past
            // 180 restarts the line and does not carry over the 5 columns by which 190 exceeds the
            // total.
            ASSERT_EQ(ticker.position, static_cast<std::size_t>(nextCut))
                << "cycle " << cycle << ", frame " << k;
            ASSERT_EQ(Tick(c.speed), SeenAt(picture, k * c.speed))
                << "cycle " << cycle << ", frame " << k;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pictures, TickerCycle,
                         testing::Values(CycleCase{"OneColumnAtSpeedOne", 1, 1, 181},
                                         CycleCase{"FiveColumnsAtSpeedTen", 5, 10,
                                                   19},  // total 185: last cut at 180
                                         CycleCase{"WholeNumberOfStepsAtSpeedTen", 20, 10, 20},
                                         CycleCase{"EmptyPictureAtSpeedSeven", 0, 7, 26},
                                         CycleCase{"EmptyPictureAtSpeedOne", 0, 1, 180}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Ticker, OneColumnPictureEntersRightAndLeavesLeft) {
    ASSERT_EQ(Load(std::string(1, '\x5A')), LoadResult::Loaded);
    // Sends the frame from before the start and makes the cut at 0, which is the dark one sent
    // next.
    Tick(1);
    EXPECT_EQ(Tick(1), Dark);
    // The cut at 1 shows the column at the right edge, 179, and the cut at 180 shows it at 0. The
    // total is 181, so the line then wraps.
    for (int shown = 179; shown >= 0; --shown) {
        DisplayFrame expected{};
        expected[shown] = 0x5A;
        ASSERT_EQ(Tick(1), expected) << "column " << shown;
    }
    EXPECT_EQ(Tick(1), Dark) << "the next cycle starts dark";
}

TEST_F(Ticker, SpeedZeroSendsTheSameCutForEver) {
    const std::string picture = Picture(30);
    ASSERT_EQ(Load(picture), LoadResult::Loaded);
    // Makes the cuts at 0, 4 and 8 and leaves the position at 12.
    for (int i = 0; i < 3; ++i) Tick(4);
    // Sends the cut at 8 and makes the one at 12; with no advance, the ticks below cut at 12
    // again.
    Tick(0);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(Tick(0), SeenAt(picture, 12));
        ASSERT_EQ(ticker.position, 12u);
    }
}

TEST_F(Ticker, NothingLoadedIsDarkAndStandsStill) {
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(Tick(5), Dark);
        // An empty line has no lead-in either, so its length is 0 and a step of 5 has nowhere to
        // go.
        ASSERT_EQ(ticker.position, 0u);
    }
}

TEST_F(Ticker, RestartAfterResetSendsTheStaleFrameThenTheLeadIn) {
    const std::string picture = Picture(30);
    ASSERT_EQ(Load(picture), LoadResult::Loaded);
    for (int i = 0; i < 5; ++i) Tick(10);  // cuts at 0 .. 40 made; the one at 40 not yet sent

    tvk::ResetTicker(ticker);
    EXPECT_EQ(ticker.position, 0u);

    // Resetting moves the position only. The frame cut at 40 is still prepared and goes out before
    // the cut at 0.
    EXPECT_EQ(Tick(10), SeenAt(picture, 40));
    EXPECT_EQ(Tick(10), Dark);
    EXPECT_EQ(Tick(10), SeenAt(picture, 10));
}

TEST_F(Ticker, FailedLoadKeepsThePictureRunning) {
    const std::string picture = Picture(30);
    ASSERT_EQ(Load(picture), LoadResult::Loaded);
    Tick(10);
    Tick(10);

    tvk::File folder = tvk::OpenFile(dir.path(), "rb");
    if (!folder) GTEST_SKIP() << "folders cannot be opened as streams here";
    // The folder opens as a stream but cannot be read, so the failure comes during the load
    // itself.
    EXPECT_EQ(tvkticker::LoadRunningPicture(ticker, folder.get()), LoadResult::Unreadable);

    EXPECT_EQ(tvk::TickerLength(ticker), 30 + tvk::LeadInColumns(ticker));
    EXPECT_EQ(ticker.position, 20u);
    // The frame cut at 10 was prepared before the failed load; the one at 20 is cut after it,
    // which shows that the old columns are still there.
    EXPECT_EQ(Tick(10), SeenAt(picture, 10));
    EXPECT_EQ(Tick(10), SeenAt(picture, 20));
}

TEST_F(Ticker, ReleaseLeavesADarkEmptyLine) {
    ASSERT_EQ(Load(Picture(30)), LoadResult::Loaded);
    // The last cut made is at 190 of 210, so the picture is still on the display when the line is
    // released.
    for (int i = 0; i < 20; ++i) Tick(10);
    tvk::ReleaseTicker(ticker);
    EXPECT_EQ(tvk::TickerLength(ticker), 0u);
    // The frame this tick sends is left unchecked; the one it cuts from the empty line must be
    // dark.
    Tick(10);
    EXPECT_EQ(Tick(10), Dark);
    EXPECT_EQ(ticker.position, 0u);
}

struct ReloadCase {
    const char* name;
    std::size_t oldColumns;
    int position;  // where the line stands when the new picture arrives
    std::size_t newColumns;
};

void PrintTo(const ReloadCase& c, std::ostream* out) {
    *out << c.name;
}

class TickerReload : public Ticker, public testing::WithParamInterface<ReloadCase> {};

// The sanitizer build (TVK_SANITIZE) fails a cut past the new buffer's end.
TEST_P(TickerReload, CarriesOnFromTheOldPositionWithinTheNewBuffer) {
    const ReloadCase& c = GetParam();
    ASSERT_EQ(Load(Picture(c.oldColumns)), LoadResult::Loaded);
    // A single step as large as the position takes the line there. Position plus 10 must stay
    // below 180 + oldColumns, or the line would wrap before the reload.
    Tick(c.position);
    Tick(10);
    ASSERT_EQ(ticker.position, std::size_t(c.position) + 10);
    const DisplayFrame prepared = ticker.frame;

    const std::string picture = Picture(c.newColumns);
    // Pictures of different lengths start with the same bytes, so the new one is reversed to show
    // which buffer a cut came from.
    std::string reversed(picture.rbegin(), picture.rend());
    ASSERT_EQ(Load(reversed), LoadResult::Loaded);
    EXPECT_EQ(ticker.position, std::size_t(c.position) + 10);
    EXPECT_EQ(ticker.frame, prepared);

    EXPECT_EQ(Tick(3), prepared);
    const std::size_t next = c.position + 10 + 3;
    // The cut is made at the old position even when that lies past the new end, and only then does
    // the line wrap. With 10 new columns the total is 190: from 185 the position goes to 188,
    // while from 190 or 510 it returns to 0.
    EXPECT_EQ(ticker.position, next < tvk::TickerLength(ticker) ? next : 0);
    // A cut at 185 shows the last five new columns at the left edge; one at 190 or 510 of 190 is
    // wholly dark.
    EXPECT_EQ(Tick(3), SeenAt(reversed, c.position + 10));
}

INSTANTIATE_TEST_SUITE_P(Pictures, TickerReload,
                         testing::Values(ReloadCase{"ShorterThanThePosition", 400, 500, 10},
                                         ReloadCase{"PositionOnTheNewLastColumns", 400, 175,
                                                    10},  // cut at 185 of 190
                                         ReloadCase{"PositionJustPastTheNewEnd", 400, 180, 10},
                                         ReloadCase{"LongerPicture", 50, 200, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
