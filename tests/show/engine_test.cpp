// The engine's frames for each effect, checked frame by frame against frames worked out here,
// and the scroll against the ticker engine's own cuts.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show_test_support.h"
#include "tvk/files.h"
#include "tvk/scroller.h"
#include "tvkshow/engine.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using tvk::ColumnImage;
using tvk::DisplayFrame;
using tvk::show::Align;
using tvk::show::Effect;
using tvk::show::Item;
using tvk::show::Show;
using tvk::show::ShowEngine;
using tvktest::FakeLine;
using tvktest::FrameWith;
using tvktest::Picture;
using tvktest::PictureItem;
using tvktest::Repeated;
using tvktest::operator+;

ShowEngine EngineFor(std::vector<Item> items, bool looping = false) {
    ShowEngine engine(Show{std::move(items)}, tvktest::UtcTime);
    engine.SetLooping(looping);
    return engine;
}

// The cuts of one cycle of the running line for `picture`, as the ticker runs it.
std::vector<DisplayFrame> TickerCycle(const ColumnImage& picture, int speed) {
    tvk::TickerState line;
    tvk::LoadTickerData(line, picture);
    std::vector<DisplayFrame> cuts;
    do {
        tvk::StepTicker(line, speed);
        cuts.push_back(line.frame);
    } while (line.position != 0);
    return cuts;
}

struct PlacementCase {
    std::size_t width;
    Align align;
    int column;  // where the picture's first column stands
};

class StaticPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(StaticPlacement, ShowsThePictureAtItsPlaceForEightFramesASecond) {
    const PlacementCase c = GetParam();
    const ColumnImage picture = Picture(c.width);
    Item item = PictureItem(picture, Effect::Static, c.align);
    item.duration = 1500ms;
    ShowEngine engine = EngineFor({item});

    const auto frames = FakeLine().Play(engine, 100);
    EXPECT_EQ(frames, Repeated(FrameWith(picture, c.column), 12));
    EXPECT_TRUE(engine.Finished());
}

INSTANTIATE_TEST_SUITE_P(
    Alignments, StaticPlacement,
    testing::Values(PlacementCase{10, Align::Left, 0}, PlacementCase{10, Align::Center, 85},
                    PlacementCase{11, Align::Center, 84}, PlacementCase{10, Align::Right, 170},
                    PlacementCase{180, Align::Right, 0}, PlacementCase{250, Align::Center, 0},
                    PlacementCase{250, Align::Right, 0}, PlacementCase{0, Align::Center, 90}));

// Each case runs as a scroll (repeated) and as a scroll-in (to its place by `align`).
struct ScrollCase {
    std::size_t width;
    int speed;
    int repeat;
    Align align;
    int column;  // where the picture stands when placed by `align`
};

class Scrolling : public testing::TestWithParam<ScrollCase> {
  protected:
    const ScrollCase c = GetParam();
    const ColumnImage picture = Picture(c.width);
};

TEST_P(Scrolling, ScrollSendsTheTickersCutsOnceForEachRepeat) {
    ShowEngine engine = EngineFor(
        {Item{.image = picture, .effect = Effect::Scroll, .speed = c.speed, .repeat = c.repeat}});

    std::vector<DisplayFrame> expected;
    for (int i = 0; i < c.repeat; ++i) expected = expected + TickerCycle(picture, c.speed);
    EXPECT_EQ(FakeLine().Play(engine, 100'000), expected);
}

TEST_P(Scrolling, ScrollInCutsAsTheTickerUntilThePictureStandsThenHoldsIt) {
    ShowEngine engine = EngineFor({Item{.image = picture,
                                        .effect = Effect::ScrollIn,
                                        .align = c.align,
                                        .duration = 500ms,
                                        .speed = c.speed}});

    // The ticker's cuts before the picture's first column reaches its place.
    std::vector<DisplayFrame> expected;
    for (const DisplayFrame& cut : TickerCycle(picture, c.speed)) {
        if (expected.size() * static_cast<std::size_t>(c.speed) >=
            static_cast<std::size_t>(tvk::FrameColumns - c.column)) {
            break;
        }
        expected.push_back(cut);
    }
    expected = expected + Repeated(FrameWith(picture, c.column), 4);
    EXPECT_EQ(FakeLine().Play(engine, 1000), expected);
}

INSTANTIATE_TEST_SUITE_P(SpeedsWidthsAndPlaces, Scrolling,
                         testing::Values(ScrollCase{20, 1, 1, Align::Left, 0},
                                         ScrollCase{20, 7, 2, Align::Center, 80},
                                         ScrollCase{30, 1, 1, Align::Right, 150},
                                         ScrollCase{300, 10, 1, Align::Right, 0},
                                         ScrollCase{0, 3, 1, Align::Center, 90},
                                         ScrollCase{1, 10, 3, Align::Right, 179}));

TEST(Blink, AlternatesThePictureWithDarkEveryPeriod) {
    const ColumnImage picture = Picture(12);
    Item item = PictureItem(picture, Effect::Blink, Align::Right);
    item.period = 250ms;
    item.duration = 1250ms;
    ShowEngine engine = EngineFor({item});

    const DisplayFrame lit = FrameWith(picture, 168);
    const auto on = Repeated(lit, 2);
    const auto off = Repeated(DisplayFrame{}, 2);
    EXPECT_EQ(FakeLine().Play(engine, 100), on + off + on + off + on);
}

// A clock item in the code face, so that the digits shown are easy to tell.
Item ClockItem(std::string format, std::chrono::nanoseconds duration) {
    Item item;
    item.clockFormat = std::move(format);
    item.face = tvktest::CodeFace();
    item.duration = duration;
    return item;
}

TEST(Clock, ShowsTheTimeOfEachFrame) {
    ShowEngine engine = EngineFor({ClockItem("SS", 2s)});

    // Starting at 12:00:59.5: "59" for 4 frames, "00" for 8, "01" for 4.
    const auto frames = FakeLine(tvktest::At(2024, 3, 4, 12) + 59s + 500ms).Play(engine, 100);
    auto digits = [&](char tens, char ones) {
        return FrameWith(tvktest::CodeImage(std::string{tens, ones}), 0);
    };
    EXPECT_EQ(frames, Repeated(digits('5', '9'), 4) + Repeated(digits('0', '0'), 8) +
                          Repeated(digits('0', '1'), 4));
}

TEST(Show, PlaysItsItemsInTurnAndStartsAgain) {
    const ColumnImage a = Picture(5);
    const ColumnImage b = Picture(9);
    Item first = PictureItem(a, Effect::Static);
    first.duration = 250ms;
    Item second = PictureItem(b, Effect::Static, Align::Right);
    second.duration = 125ms;
    ShowEngine engine = EngineFor({first, second}, true);

    const auto cycle = Repeated(FrameWith(a, 0), 2) + Repeated(FrameWith(b, 171), 1);
    EXPECT_EQ(FakeLine().Play(engine, 9), cycle + cycle + cycle);
    EXPECT_FALSE(engine.Finished());
}

TEST(Show, WithNothingToShowTheBoardIsDark) {
    Item closed = PictureItem(Picture(5), Effect::Static);
    closed.when.days = 0;
    for (auto items : {std::vector<Item>{}, std::vector<Item>{closed}}) {
        ShowEngine engine = EngineFor(items, true);
        EXPECT_EQ(FakeLine().Play(engine, 20), Repeated(DisplayFrame{}, 20));
    }
}

TEST(Show, AnItemThatOpensLaterIsShownOnceItsTimeComes) {
    Item later = PictureItem(Picture(5), Effect::Static);
    later.when.fromMinute = 12 * 60 + 1;
    ShowEngine engine = EngineFor({later}, true);

    // From 12:00:59: eight dark frames, then the picture.
    const auto frames = FakeLine(tvktest::At(2024, 3, 4, 12) + 59s).Play(engine, 10);
    EXPECT_EQ(frames, Repeated(DisplayFrame{}, 8) + Repeated(FrameWith(Picture(5), 0), 2));
}

class Controls : public testing::Test {
  protected:
    Controls() {
        Item item = PictureItem(a, Effect::Static);
        item.duration = 1s;
        engine.Replace(Show{{item, PictureItem(b, Effect::Static, Align::Right)}});
    }

    ColumnImage a = Picture(4);
    ColumnImage b = Picture(6);
    DisplayFrame frameA = FrameWith(a, 0);
    DisplayFrame frameB = FrameWith(b, 174);
    ShowEngine engine{Show{}, tvktest::UtcTime};
    FakeLine line;
};

TEST_F(Controls, AnAlertInterruptsAndTheShowGoesOnWhereItWas) {
    Item alert = PictureItem(Picture(2), Effect::Static, Align::Center);
    alert.duration = 250ms;
    auto frames = line.Play(engine, 3);
    engine.PlayAlert(alert);
    frames = frames + line.Play(engine, 9);

    EXPECT_EQ(frames, Repeated(frameA, 3) + Repeated(FrameWith(Picture(2), 89), 2) +
                          Repeated(frameA, 5) + Repeated(frameB, 2));
}

TEST_F(Controls, PauseHoldsTheFrameAndClearDarkensWhileTheItemsTimeStandsStill) {
    auto frames = line.Play(engine, 2);
    engine.Pause();
    frames = frames + line.Play(engine, 3);
    engine.Clear();
    frames = frames + line.Play(engine, 2);
    engine.Resume();
    frames = frames + line.Play(engine, 7);

    EXPECT_EQ(frames, Repeated(frameA, 5) + Repeated(DisplayFrame{}, 2) + Repeated(frameA, 6) +
                          Repeated(frameB, 1));
}

// Live frames from a sender have the board: the item's time stands still, and a pause ordered
// meanwhile holds once the show is back, until a resume.
TEST_F(Controls, StandingByKeepsTheItemsTimeAndAPauseGivenMeanwhileHoldsAfter) {
    auto frames = line.Play(engine, 2);
    engine.SetStandingBy(true);
    line.Play(engine, 20);
    engine.Pause();
    line.Play(engine, 2);
    EXPECT_TRUE(engine.Paused());
    engine.SetStandingBy(false);
    frames = frames + line.Play(engine, 3);
    engine.Resume();
    frames = frames + line.Play(engine, 7);

    EXPECT_EQ(frames, Repeated(frameA, 11) + Repeated(frameB, 1));
}

TEST_F(Controls, SkipMovesToTheNextItem) {
    auto frames = line.Play(engine, 2);
    engine.SkipItem();
    frames = frames + line.Play(engine, 1);
    EXPECT_EQ(frames, Repeated(frameA, 2) + Repeated(frameB, 1));
}

TEST_F(Controls, ReplacingTheShowStartsTheNewOneAtOnce) {
    auto frames = line.Play(engine, 2);
    engine.Replace(Show{{PictureItem(b, Effect::Static, Align::Right)}});
    frames = frames + line.Play(engine, 2);
    EXPECT_EQ(frames, Repeated(frameA, 2) + Repeated(frameB, 2));
}

// A player may rest its line until StillUntil: a second engine looked at only then shows, at
// every tick of the line, the frame of one looked at every tick. The show has every kind of
// timing: items that stand, blink, tell the time, scroll, scroll in, come and go by transitions,
// and one that may not show on this day.
TEST(Show, RestingUntilTheFrameMayChangeMissesNoChange) {
    const Item clock = ClockItem("MM:SS", 2300ms);
    Item standing = PictureItem(Picture(5), Effect::Static, Align::Center);
    standing.duration = 1100ms;
    standing.in = tvk::show::Transition::Wipe;
    standing.out = tvk::show::Transition::Dissolve;
    standing.inTime = standing.outTime = 500ms;
    Item blinking = PictureItem(Picture(3), Effect::Blink);
    blinking.period = 300ms;
    blinking.duration = 1700ms;
    Item scrolling = PictureItem(Picture(20), Effect::Scroll);
    scrolling.speed = 9;
    Item arriving = PictureItem(Picture(4), Effect::ScrollIn, Align::Right);
    arriving.speed = 7;
    arriving.duration = 900ms;
    Item closed = PictureItem(Picture(2), Effect::Static);
    closed.when.days = 1u << 0;  // Sundays only; the test plays on a Monday
    const std::vector<Item> items = {standing, closed, blinking, clock, scrolling, arriving};

    ShowEngine everyTick = EngineFor(items, true);
    ShowEngine resting = EngineFor(items, true);
    const auto start = tvktest::At(2024, 3, 4, 12) + 58s + 40ms;
    DisplayFrame rested{};
    auto lookAgain = start;
    int looks = 0;
    const int ticks = 8 * 60;
    for (int k = 0; k < ticks; ++k) {
        const auto now = start + k * tvk::show::LineFrameTime;
        const DisplayFrame frame = everyTick.NextFrame(now);
        if (now >= lookAgain) {
            rested = resting.NextFrame(now);
            ++looks;
            lookAgain = std::max(resting.StillUntil(now), now + 1ns);
        }
        ASSERT_EQ(rested, frame) << "tick " << k;
    }
    EXPECT_LT(looks, ticks);  // the resting engine did rest

    // Paused, cleared or with nothing to show, nothing changes until an order comes.
    resting.Pause();
    resting.NextFrame(start);
    EXPECT_EQ(resting.StillUntil(start), tvk::show::TimePoint::max());
    ShowEngine empty(Show{}, tvktest::UtcTime);
    empty.NextFrame(start);
    EXPECT_EQ(empty.StillUntil(start), tvk::show::TimePoint::max());
}

}  // namespace
