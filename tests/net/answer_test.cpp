// An order's answer as it goes on the wire, byte for byte as the console, tvkctl and their
// scripts read it, and as a sender reads it back.

#include "tvknet/answer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace {

using tvk::net::AnswerCover;
using tvk::net::OrderAnswer;

// `error` may go with an order that was taken: ok stays true, and the text says why it was not
// kept.
tvk::net::OrderAnswer Taken(bool kept, std::string error = {}) {
    tvk::net::OrderAnswer answer;
    answer.ok = true;
    answer.kept = kept;
    answer.refusal.error = std::move(error);
    return answer;
}

// This helper and the two below take an answer by value and hand it back changed, so that they can
// wrap Taken inside the table.
tvk::net::OrderAnswer WithBoard(tvk::net::OrderAnswer answer, std::string board) {
    answer.board = std::move(board);
    return answer;
}

tvk::net::OrderAnswer Behind(tvk::net::OrderAnswer answer, tvk::net::AnswerCover cover) {
    answer.behind = std::move(cover);
    return answer;
}

tvk::net::OrderAnswer Waits(tvk::net::OrderAnswer answer, tvk::net::AnswerCover cover) {
    answer.waits = std::move(cover);
    return answer;
}

// `what` only labels a failure; `wire` must match to the byte, the order of the keys included.
struct WireCase {
    const char* what;
    tvk::net::OrderAnswer answer;
    const char* wire;
};

// Keys come out in alphabetical order, and what has nothing to say is left out: Taken(true) has no
// error, so only "kept" and "ok" are written, and a refusal has no "kept". An unknown end is the
// exception, written as null. In the refusals the numbers after the field are the item, then the
// zone: 2, 3 gives "item":2 and "zone":3.
const WireCase WireCases[] = {
    {"taken", Taken(true), R"({"kept":true,"ok":true})"},
    {"taken, not kept", Taken(false, "the disk is full"),
     R"({"error":"the disk is full","kept":false,"ok":true})"},
    {"refused", tvk::net::RefusedAnswer(tvk::net::Refusal("too many orders were waiting")),
     R"({"code":"other","error":"too many orders were waiting","ok":false})"},
    {"refused at a place, with its code and numbers",
     tvk::net::RefusedAnswer(
         tvk::net::Refusal("\"x\": unknown", tvk::net::RefusalCause::Unknown("x"), "x", 2, 3)),
     R"({"code":"unknown","error":"\"x\": unknown","field":"x","found":"x","item":2,"ok":false,"zone":3})"},
    {"refused out of range",
     tvk::net::RefusedAnswer(tvk::net::Refusal("\"seconds\": out of range",
                                               tvk::net::RefusalCause::Range(0.05, 86400, 99999),
                                               "seconds", 1)),
     R"({"code":"range","error":"\"seconds\": out of range","field":"seconds","found":99999,"item":1,"max":86400,"min":0.05,"ok":false})"},
    {"over MQTT", WithBoard(Taken(true), "b1"), R"({"board":"b1","kept":true,"ok":true})"},
    {"behind a message", Behind(Taken(true), {"message", 2, "2026-12-16T14:05:00"}),
     R"({"behind":{"kind":"message","priority":2,"until":"2026-12-16T14:05:00"},"kept":true,"ok":true})"},
    {"waiting behind an alert of no known end", Waits(Taken(true), {"alert", 5, ""}),
     R"({"kept":true,"ok":true,"waits":{"kind":"alert","priority":5,"until":null}})"},
};

TEST(OrderAnswer, GoesOnTheWireAsSendersReadItAndComesBackTheSame) {
    for (const WireCase& c : WireCases) {
        EXPECT_EQ(tvk::net::AnswerText(c.answer), c.wire) << c.what;
        // Read from the expected text, not from what AnswerText just gave, so a mistake made alike
        // in writing and reading cannot cancel out.
        const auto read = tvk::net::OrderAnswerFrom(nlohmann::json::parse(c.wire));
        ASSERT_TRUE(read) << c.what;
        EXPECT_EQ(*read, c.answer) << c.what;
    }
}

// A field of the wrong type or range falls back to its default without spoiling the rest of the
// answer.
TEST(OrderAnswer, IsReadLenientlyFromWhatAnAgentMayHaveSent) {
    const auto read = tvk::net::OrderAnswerFrom(nlohmann::json::parse(
        R"({"ok": "yes", "error": 5, "item": -1, "behind": {"kind": "show", "priority": 1},
            "waits": {"kind": "alert", "priority": 1, "until": "tomorrow"}})"));
    ASSERT_TRUE(read);
    // "yes" is a string, not a boolean, so the order does not count as taken.
    EXPECT_FALSE(read->ok);
    EXPECT_TRUE(read->kept);  // not said
    EXPECT_EQ(read->refusal.error, "");
    // -1 cannot be an item's number and must not wrap round to a huge unsigned one; it reads as 0,
    // the value of no item.
    EXPECT_EQ(read->refusal.item, 0u);
    EXPECT_FALSE(read->behind);  // no cover an agent gives
    // A bad end costs only the end: the cover itself stays, with its kind and priority.
    ASSERT_TRUE(read->waits);
    EXPECT_EQ(read->waits->until, "");  // not written as agents write it: unknown
    // Something other than a JSON object is no answer at all, as opposed to an answer full of
    // defaults.
    EXPECT_FALSE(tvk::net::OrderAnswerFrom(nlohmann::json::array()));
}

}  // namespace
