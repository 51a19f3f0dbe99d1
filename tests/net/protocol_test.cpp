// The topics boards meet on, as every sender and agent must spell them.

#include "tvknet/protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

TEST(Protocol, TopicsAreSpelledAsBoardsAndSendersExpect) {
    EXPECT_EQ(tvk::topics::OfBoard("hall", tvk::topics::State), "tarvik/hall/state");
    EXPECT_EQ(tvk::topics::OfBoard("hall", tvk::topics::CurrentShow), "tarvik/hall/show/current");
    EXPECT_EQ(tvk::topics::GroupBase("door") + "text", "tarvik/group/door/text");
    // Goes through the table itself, both ways, so a kind added there is checked without a change
    // here.
    for (const tvk::OrderKindName& kind : tvk::OrderKinds) {
        EXPECT_EQ(tvk::OrderKindNamed(kind.name), kind.kind);
        EXPECT_EQ(tvk::NameOf(kind.kind), kind.name);
    }
    // An unknown name gives an empty result, and "Show" with its capital is refused as well:
    // letter case is not folded.
    EXPECT_FALSE(tvk::OrderKindNamed("live"));
    EXPECT_FALSE(tvk::OrderKindNamed("Show"));
}

// An empty board stands for a refused topic. Exactly one level, and not an empty one, may stand
// between "tarvik" and "state": "tarvik/a/b/state" has two, "tarvik//state" an empty one.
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
    for (const auto& c : cases) EXPECT_EQ(tvk::topics::BoardOfState(c.topic), c.board) << c.topic;
}

}  // namespace
