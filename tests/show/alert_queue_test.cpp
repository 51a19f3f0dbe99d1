// Alerts and timed messages taking turns on the whole board: a higher priority interrupts a lower
// one, which goes on afterwards with the time it had left; an equal or lower one waits; one that
// waited beyond its lifetime is dropped; dismiss ends the one on the board. Whatever happens, the
// show goes on exactly where it was: its frames are those of the show played alone.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "show_test_support.h"
#include "tvkshow/engine.h"

namespace {

using namespace std::chrono_literals;
using tvk::DisplayFrame;
using tvk::show::AlertTurn;
using tvk::show::Effect;
using tvk::show::Item;
using tvk::show::Show;
using tvk::show::ShowEngine;
using tvktest::FrameWith;

// What happens before the frame `frame` is asked for.
struct Event {
    int frame;
    char alert;  // 'a', 'b', ...: an alert of that name; '-': dismiss
    int priority = 2;
    int frames = 0;  // how long the alert stands, in frames
    std::optional<std::chrono::milliseconds> lifetime{};
};

struct QueueCase {
    const char* name;
    std::vector<Event> events;
    // What each frame shows: 'S' the show, or the alert's name.
    const char* board;
};

// An alert is one lit column at the left, its value telling which.
DisplayFrame AlertFrame(char name) {
    return FrameWith({static_cast<tvk::ColumnByte>(0xA0 + name - 'a')}, 0);
}

// A running line long enough that every frame of it differs from the one before.
Show RunningShow() {
    Item line = tvktest::PictureItem(tvktest::Picture(400), Effect::Scroll);
    return Show{{line}};
}

class AlertQueue : public testing::TestWithParam<QueueCase> {};

TEST_P(AlertQueue, TakesTurnsAndTheShowGoesOnWhereItWas) {
    const QueueCase& c = GetParam();
    ShowEngine engine(RunningShow(), tvktest::UtcTime);
    ShowEngine alone(RunningShow(), tvktest::UtcTime);
    tvktest::FakeLine line, aloneLine;

    std::string board;
    std::vector<DisplayFrame> showFrames;
    for (int frame = 0; frame < static_cast<int>(std::string(c.board).size()); ++frame) {
        for (const Event& event : c.events) {
            if (event.frame != frame) continue;
            if (event.alert == '-') {
                engine.Dismiss();
                continue;
            }
            Item alert = tvktest::PictureItem({0}, Effect::Static);
            alert.image = {static_cast<tvk::ColumnByte>(0xA0 + event.alert - 'a')};
            alert.duration = event.frames * tvk::show::LineFrameTime;
            engine.PlayAlert(alert, std::nullopt, AlertTurn{event.priority, event.lifetime});
        }
        const DisplayFrame shown = line.Play(engine, 1).front();
        char name = 'S';
        for (char alert = 'a'; alert <= 'e'; ++alert) {
            if (shown == AlertFrame(alert)) name = alert;
        }
        board += name;
        if (name == 'S') showFrames.push_back(shown);
    }
    EXPECT_EQ(board, c.board);
    EXPECT_EQ(showFrames, aloneLine.Play(alone, static_cast<int>(showFrames.size())));
}

INSTANTIATE_TEST_SUITE_P(
    Turns, AlertQueue,
    testing::Values(
        // b interrupts a, which then has its three frames left.
        QueueCase{"HigherInterrupts", {{1, 'a', 2, 4}, {2, 'b', 3, 2}}, "SabbaaaSS"},
        QueueCase{"EqualWaitsItsTurn", {{1, 'a', 2, 2}, {2, 'b', 2, 2}}, "SaabbSS"},
        QueueCase{"LowerWaitsItsTurn", {{1, 'a', 2, 3}, {2, 'b', 1, 1}}, "SaaabSS"},
        // Given together, the higher goes first, then the others in the order given.
        QueueCase{"HighestFirstThenInOrder",
                  {{1, 'a', 1, 1}, {1, 'b', 2, 1}, {1, 'c', 3, 1}, {1, 'd', 2, 1}},
                  "ScbdaSS"},
        QueueCase{"AnUrgentOneInterruptsTwice",
                  {{1, 'a', 1, 3}, {2, 'b', 2, 3}, {3, 'c', 3, 1}},
                  "SabcbbaaSS"},
        // b may wait two frames; a holds the board for four.
        QueueCase{"DroppedAfterItsLifetime", {{1, 'a', 2, 4}, {1, 'b', 2, 2, 250ms}}, "SaaaaSS"},
        QueueCase{"ShownWithinItsLifetime", {{1, 'a', 2, 2}, {1, 'b', 2, 2, 500ms}}, "SaabbSS"},
        QueueCase{"DismissEndsTheOneOnTheBoard", {{1, 'a', 2, 8}, {3, '-'}}, "SaaSSS"},
        QueueCase{
            "DismissGivesTheBoardToTheNext", {{1, 'a', 2, 8}, {1, 'b', 2, 2}, {3, '-'}}, "SaabbSS"},
        QueueCase{
            "DismissResumesTheInterrupted", {{1, 'a', 2, 3}, {2, 'b', 3, 8}, {4, '-'}}, "SabbaaSS"},
        QueueCase{"DismissWithNothingShowingChangesNothing", {{1, '-'}}, "SSS"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
