// The topics boards meet on, as every sender and agent must spell them.

#include "tvknet/protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

// Pins the exact MQTT-style topic strings and order names, then checks that reading a board's name
// back out of a topic accepts just the form tarvik/<board>/state.
TEST(Protocol, TopicsAreSpelledAsBoardsAndSendersExpect) {
    EXPECT_EQ(tvk::net::topics::OfBoard("hall", tvk::net::topics::State), "tarvik/hall/state");
    EXPECT_EQ(tvk::net::topics::OfBoard("hall", tvk::net::topics::CurrentShow),
              "tarvik/hall/show/current");
    // The base already ends in a slash, so a caller appends the last level directly.
    EXPECT_EQ(tvk::net::topics::GroupBase("door") + "text", "tarvik/group/door/text");
    // Checked in both directions, so two entries sharing a name but not a kind, or a kind but not
    // a name, fail here.
    for (const tvk::net::OrderKindName& kind : tvk::net::OrderKinds) {
        EXPECT_EQ(tvk::net::OrderKindNamed(kind.name), kind.kind);
        EXPECT_EQ(tvk::net::NameOf(kind.kind), kind.name);
    }
    EXPECT_FALSE(tvk::net::OrderKindNamed("live"));
    EXPECT_FALSE(tvk::net::OrderKindNamed("Show"));
}

// An empty result means the topic names no board, so a board name must be one non-empty level.
TEST(Protocol, OnlyABoardsOwnStateTopicNamesABoard) {
    const struct {
        std::string_view topic;
        std::string_view board;
    } cases[] = {
        {"tarvik/hall/state", "hall"}, {"tarvik/b-1_x/state", "b-1_x"},
        {"tarvik/group/state", ""},  // the groups' level, not a board
        {"tarvik/a/b/state", ""},      {"tarvik//state", ""},
        {"tarvik/state", ""},          {"other/hall/state", ""},
        {"tarvik/hall/frame", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tvk::net::topics::BoardOfState(c.topic), c.board) << c.topic;
}

}  // namespace
