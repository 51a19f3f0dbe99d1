// Zones: each plays its own list in its own columns, measured in the zone, and nothing drawn in
// a zone lights a column outside it. Live values: a standing text is set again when a value
// changes, a running line takes the new value at its next pass.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show_test_support.h"
#include "tvkshow/engine.h"

namespace {

using namespace std::chrono_literals;
using tvk::ColumnImage;
using tvk::DisplayFrame;
using tvk::show::Align;
using tvk::show::Effect;
using tvk::show::Item;
using tvk::show::Show;
using tvk::show::ShowEngine;
using tvk::show::Transition;
using tvk::show::Zone;
using tvktest::FakeLine;
using tvktest::FrameWith;
using tvktest::Picture;
using tvktest::PictureItem;
using tvktest::Repeated;
using tvktest::operator+;
using tvktest::operator|;

ShowEngine EngineFor(std::vector<Zone> zones, bool looping = false) {
    ShowEngine engine(Show{.zones = std::move(zones)}, tvktest::UtcTime);
    engine.SetLooping(looping);
    return engine;
}

Item Standing(ColumnImage image, Align align, std::chrono::nanoseconds duration) {
    Item item = PictureItem(std::move(image), Effect::Static, align);
    item.duration = duration;
    return item;
}

// `frame` with everything outside columns [first, last] dark.
DisplayFrame Within(DisplayFrame frame, int first, int last) {
    for (int x = 0; x < tvk::FrameColumns; ++x) {
        if (x < first || x > last) frame[static_cast<std::size_t>(x)] = 0;
    }
    return frame;
}

// The columns outside [first, last] that `frame` lights.
std::vector<int> LitOutside(const DisplayFrame& frame, int first, int last) {
    std::vector<int> lit;
    for (int x = 0; x < tvk::FrameColumns; ++x) {
        if ((x < first || x > last) && frame[static_cast<std::size_t>(x)] != 0) lit.push_back(x);
    }
    return lit;
}

TEST(Zones, EachPlacesItsPictureInsideItselfAndColumnsInNoZoneStayDark) {
    // Zone 1: columns 0-39, zone 2: 60-179; 40-59 belong to none.
    const ColumnImage left = Picture(10);
    const ColumnImage right = Picture(31);
    const ColumnImage wide = Picture(200);
    ShowEngine engine = EngineFor({
        Zone{0, 39, {Standing(left, Align::Center, 250ms), Standing(wide, Align::Right, 250ms)}},
        Zone{60, 179, {Standing(right, Align::Right, 1s)}},
    });
    // Centre of the first zone: floor((40 - 10) / 2) = 15; the right of the second: 179 - 30.
    const DisplayFrame first = FrameWith(left, 15) | FrameWith(right, 149);
    // A picture wider than its zone stands at the zone's left and is cut at its right edge.
    const DisplayFrame second = Within(FrameWith(wide, 0), 0, 39) | FrameWith(right, 149);
    EXPECT_EQ(FakeLine().Play(engine, 4), Repeated(first, 2) + Repeated(second, 2));
}

// Touching zones in either order: each zone's frame fills its own columns and not one more, so
// a zone listed after its right-hand neighbour leaves the neighbour's first column as it drew it.
TEST(Zones, TouchingZonesKeepEachOthersEdgeColumnsInEitherOrder) {
    const ColumnImage left(90, 0x00);  // a dark zone drawing over its neighbour would show
    const ColumnImage right = Picture(90);
    const Zone leftZone{0, 89, {Standing(left, Align::Left, 250ms)}};
    const Zone rightZone{90, 179, {Standing(right, Align::Left, 250ms)}};
    for (const bool rightFirst : {true, false}) {
        SCOPED_TRACE(rightFirst ? "right zone listed first" : "left zone listed first");
        ShowEngine engine =
            rightFirst ? EngineFor({rightZone, leftZone}) : EngineFor({leftZone, rightZone});
        EXPECT_EQ(FakeLine().Play(engine, 2), Repeated(FrameWith(right, 90), 2));
    }
}

TEST(Zones, PlayTheirListsOnTheirOwnTimes) {
    const ColumnImage a = Picture(3), b = Picture(4), c = Picture(5);
    ShowEngine engine =
        EngineFor({Zone{0, 89, {Standing(a, Align::Left, 250ms), Standing(b, Align::Left, 125ms)}},
                   Zone{90, 179, {Standing(c, Align::Left, 500ms)}}},
                  true);
    const auto frames = FakeLine().Play(engine, 6);
    const DisplayFrame withA = FrameWith(a, 0) | FrameWith(c, 90);
    const DisplayFrame withB = FrameWith(b, 0) | FrameWith(c, 90);
    EXPECT_EQ(frames,
              Repeated(withA, 2) + Repeated(withB, 1) + Repeated(withA, 2) + Repeated(withB, 1));
}

// Played once (a preview, tvkplay --once), the show ends when every zone is through; a zone
// through before the others starts again meanwhile rather than going dark.
TEST(Zones, PlayedOnceEndWhenEveryZoneIsThrough) {
    const ColumnImage a = Picture(3), b = Picture(4);
    ShowEngine engine = EngineFor({Zone{0, 89, {Standing(a, Align::Left, 250ms)}},
                                   Zone{90, 179, {Standing(b, Align::Left, 625ms)}}});
    EXPECT_EQ(FakeLine().Play(engine, 100), Repeated(FrameWith(a, 0) | FrameWith(b, 90), 5));
    EXPECT_TRUE(engine.Finished());
    EXPECT_EQ(engine.NextFrame(tvktest::At(2024, 3, 4, 13)), DisplayFrame{});
}

// The running line of a zone: the picture enters at the zone's right edge, moves left by the
// speed each frame and leaves at its left edge, as the ticker would on a board as wide as the
// zone.
TEST(Zones, ARunningLineRunsAcrossItsZoneOnly) {
    const int first = 100, last = 139, width = 40, speed = 3;
    const ColumnImage picture = Picture(25);
    Item line = PictureItem(picture, Effect::Scroll);
    line.speed = speed;
    ShowEngine engine = EngineFor({Zone{first, last, {line}}});

    std::vector<DisplayFrame> expected;
    for (int cut = 0; cut * speed < width + 25; ++cut) {
        expected.push_back(Within(FrameWith(picture, first + width - cut * speed), first, last));
    }
    EXPECT_EQ(FakeLine().Play(engine, 1000), expected);
}

TEST(Zones, AScrollInArrivesAtItsPlaceInTheZone) {
    const ColumnImage picture = Picture(10);
    Item arriving = PictureItem(picture, Effect::ScrollIn, Align::Center);
    arriving.speed = 5;
    arriving.duration = 250ms;
    ShowEngine engine = EngineFor({Zone{20, 59, {arriving}}});

    // Centred in 40 columns: at zone column 15, board column 35, after (40 - 15) / 5 cuts.
    std::vector<DisplayFrame> expected;
    for (int cut = 0; cut < 5; ++cut) {
        expected.push_back(Within(FrameWith(picture, 20 + 40 - cut * 5), 20, 59));
    }
    expected = expected + Repeated(FrameWith(picture, 35), 2);
    EXPECT_EQ(FakeLine().Play(engine, 100), expected);
}

// Every transition in and out, inverted or not, at every alignment, in a zone in the middle
// of the board and in one at its edge: not one frame lights a column outside the zone.
TEST(Zones, NoTransitionLightsAColumnOutsideTheZone) {
    for (const auto& [first, last] : {std::pair{50, 89}, std::pair{170, 179}}) {
        for (const Transition transition : tvk::show::Transitions()) {
            for (const Align align : {Align::Left, Align::Center, Align::Right}) {
                for (const bool invert : {false, true}) {
                    Item item = Standing(Picture(60), align, 250ms);
                    item.in = transition;
                    item.out = transition;
                    item.invert = invert;
                    item.inTime = item.outTime = 500ms;
                    item.seed = 7;
                    Item blinking = Standing(Picture(8), align, 500ms);
                    blinking.effect = Effect::Blink;
                    blinking.invert = invert;
                    blinking.period = 125ms;
                    ShowEngine engine = EngineFor({Zone{first, last, {item, blinking}}});
                    for (const DisplayFrame& frame : FakeLine().Play(engine, 1000)) {
                        ASSERT_EQ(LitOutside(frame, first, last), std::vector<int>{})
                            << tvk::show::TransitionName(transition) << " in " << first << "-"
                            << last << (invert ? " inverted" : "");
                    }
                }
            }
        }
    }
}

class ZoneControls : public testing::Test {
  protected:
    ColumnImage a = Picture(4), b = Picture(6), c = Picture(8), d = Picture(2);
    ShowEngine engine =
        EngineFor({Zone{0, 59, {Standing(a, Align::Left, 1s), Standing(b, Align::Left, 1s)}},
                   Zone{60, 179, {Standing(c, Align::Left, 1s), Standing(d, Align::Left, 1s)}}},
                  true);
    FakeLine line;
};

TEST_F(ZoneControls, NextInOneZoneLeavesTheOtherAsItIs) {
    auto frames = line.Play(engine, 2);
    engine.SkipItem(1);
    frames = frames + line.Play(engine, 1);
    engine.SkipItem();
    frames = frames + line.Play(engine, 1);
    EXPECT_EQ(frames, Repeated(FrameWith(a, 0) | FrameWith(c, 60), 2) +
                          Repeated(FrameWith(a, 0) | FrameWith(d, 60), 1) +
                          Repeated(FrameWith(b, 0) | FrameWith(c, 60), 1));
}

TEST_F(ZoneControls, AnAlertTakesItsZoneOrTheWholeBoardThenTheShowGoesOn) {
    const ColumnImage alert = Picture(3);
    auto frames = line.Play(engine, 2);
    engine.PlayAlert(Standing(alert, Align::Right, 250ms), 0);
    frames = frames + line.Play(engine, 3);
    engine.PlayAlert(Standing(alert, Align::Center, 125ms));
    frames = frames + line.Play(engine, 2);

    EXPECT_EQ(frames, Repeated(FrameWith(a, 0) | FrameWith(c, 60), 2) +
                          Repeated(FrameWith(alert, 57) | FrameWith(c, 60), 2) +
                          Repeated(FrameWith(a, 0) | FrameWith(c, 60), 1) +
                          Repeated(FrameWith(alert, 88), 1) +
                          Repeated(FrameWith(a, 0) | FrameWith(c, 60), 1));
}

TEST_F(ZoneControls, PauseAndClearHoldTheWholeBoard) {
    auto frames = line.Play(engine, 1);
    engine.Clear();
    frames = frames + line.Play(engine, 1);
    engine.Resume();
    frames = frames + line.Play(engine, 1);
    EXPECT_EQ(frames, Repeated(FrameWith(a, 0) | FrameWith(c, 60), 1) +
                          Repeated(DisplayFrame{}, 1) +
                          Repeated(FrameWith(a, 0) | FrameWith(c, 60), 1));
}

// A text with a value, in the code face; `{name}` shows `—` until a value comes.
Item LiveItem(const std::string& text, Effect effect, Align align = Align::Left) {
    Item item;
    item.live = *tvk::show::ReadLiveText(text, {"n"});
    item.face = tvktest::CodeFace();
    item.text = text;
    item.effect = effect;
    item.align = align;
    item.duration = 1h;
    return item;
}

Show ValueShow(std::vector<Item> items, std::optional<std::chrono::seconds> stale = {}) {
    Show show{std::move(items)};
    show.values["n"] = {.where = "queue/number", .stale = stale, .missing = "-"};
    return show;
}

TEST(LiveValues, AStandingTextIsSetAgainAtOnceAndPlacedAfresh) {
    ShowEngine engine(ValueShow({LiveItem("N{n}", Effect::Static, Align::Right)}, 2s),
                      tvktest::UtcTime);
    FakeLine line;
    auto frames = line.Play(engine, 1);
    EXPECT_TRUE(engine.SetValue("n", "7", line.Now()));
    EXPECT_FALSE(engine.SetValue("m", "7", line.Now()));
    frames = frames + line.Play(engine, 1);
    engine.SetValue("n", "12", line.Now());
    frames = frames + line.Play(engine, 17);  // two seconds on, the value is stale

    const auto text = [](const char* shown) {
        const ColumnImage image = tvktest::CodeImage(shown);
        return FrameWith(image, tvk::FrameColumns - static_cast<int>(image.size()));
    };
    EXPECT_EQ(frames, Repeated(text("N-"), 1) + Repeated(text("N7"), 1) +
                          Repeated(text("N12"), 16) + Repeated(text("N-"), 1));
}

TEST(LiveValues, ARunningLineTakesANewValueAtItsNextPass) {
    Item line = LiveItem("{n}", Effect::Scroll);
    line.speed = 10;
    line.repeat = 2;
    ShowEngine engine(ValueShow({line}), tvktest::UtcTime);
    engine.SetLooping(false);
    FakeLine clock;
    engine.SetValue("n", "1", clock.Now());
    auto frames = clock.Play(engine, 3);
    engine.SetValue("n", "2", clock.Now());
    frames = frames + clock.Play(engine, 1000);

    // Each pass: 180 lead-in columns and 6 of the digit, 10 a frame: 19 cuts.
    const auto pass = [](const char* digit) {
        std::vector<DisplayFrame> cuts;
        for (int cut = 0; cut < 19; ++cut) {
            cuts.push_back(FrameWith(tvktest::CodeImage(digit), tvk::FrameColumns - cut * 10));
        }
        return cuts;
    };
    EXPECT_EQ(frames, pass("1") + pass("2"));
}

}  // namespace
