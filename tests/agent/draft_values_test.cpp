// The values of a show being edited whose topics the board's show does not take: the topics the
// agent listens to for them, bounded, and the preview drawing what came on them.

#include <gtest/gtest.h>

#include "tvkagent/draft_values.h"
#include "tvkagent/preview.h"
#include "tvkshow/live_text.h"

namespace {

TEST(DraftValues, ListensToAFewTopicsTheNewestKeptAndTakesOnlyTheirs) {
    tvk::agent::DraftValues drafts;
    EXPECT_EQ(drafts.Want({"a", "b"}).added, (std::vector<std::string>{"a", "b"}));
    // One asked for again is no new subscription, and becomes the newest.
    EXPECT_TRUE(drafts.Want({"a"}).added.empty());
    std::vector<std::string> more;
    for (std::size_t i = 0; i + 1 < tvk::agent::DraftValues::MaxTopics; ++i)
        more.push_back("t" + std::to_string(i));
    const auto change = drafts.Want(more);
    EXPECT_EQ(change.added, more);
    EXPECT_EQ(change.dropped, (std::vector<std::string>{"b"}));  // asked for longest ago
    EXPECT_EQ(drafts.Topics().size(), tvk::agent::DraftValues::MaxTopics);

    EXPECT_TRUE(drafts.Take("a", "91.5"));
    EXPECT_FALSE(drafts.Take("b", "1"));
    ASSERT_TRUE(drafts.Last("a"));
    EXPECT_EQ(drafts.Last("a")->payload, "91.5");
    EXPECT_FALSE(drafts.Last("t0"));  // listened to, nothing came yet
    // A payload no value may pick from leaves nothing.
    EXPECT_TRUE(drafts.Take("a", std::string(tvk::show::MaxValuePayloadBytes + 1, 'x')));
    EXPECT_FALSE(drafts.Last("a"));
}

TEST(DraftValues, APreviewDrawsWhatCameOnAValuesTopicAndNamesTheTopicsNothingCameOn) {
    const tvk::agent::OrderReader reader(TVK_FONTS_DIR "/chartable.tvk");
    const auto start = std::chrono::system_clock::now();
    const auto frames = [&](std::string_view show, const tvk::agent::PreviewValues& values = {}) {
        auto result = tvk::agent::PreviewShow(reader, show, 1, start, nullptr, values);
        EXPECT_TRUE(result) << result.Message();
        return result ? *result : std::vector<std::string>{};
    };
    const std::string draft = R"({"items": [{"text": "{usd}"}],
        "values": {"usd": {"mqtt": "shop/usd", "pointer": "/rate", "missing": "-"}}})";

    const auto heard =
        [&](const std::string& topic) -> std::optional<tvk::agent::DraftValues::Heard> {
        if (topic != "shop/usd") return std::nullopt;
        return tvk::agent::DraftValues::Heard{R"({"rate": 91.5})", start};
    };
    std::vector<std::string> unheard;
    EXPECT_EQ(frames(draft, {nullptr, heard, &unheard}),
              frames(R"({"items": [{"text": "91.5"}]})"));
    EXPECT_TRUE(unheard.empty());

    // Nothing came: the value's stand-in, and its topic named.
    EXPECT_EQ(frames(draft, {nullptr, nullptr, &unheard}), frames(R"({"items": [{"text": "-"}]})"));
    EXPECT_EQ(unheard, (std::vector<std::string>{"shop/usd"}));
}

}  // namespace
