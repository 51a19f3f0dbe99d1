// Live values in texts: reading the placeholders, what each one stands for, number formats,
// the sanitizing of outside text, picking a value from a payload and a value going stale.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show_test_support.h"
#include "tvk/encoding.h"
#include "tvkshow/live_text.h"

namespace {

using namespace std::chrono_literals;
using tvk::show::LiveText;
using tvk::show::TextError;
using tvk::show::ValueSource;
using tvk::show::ValueTable;

// Exercises live text on fixed inputs, with each moment passed in and no clock read. Text goes
// through ReadLiveText, which gives a parsed text or an error, and a parsed text is rendered
// against a ValueTable for a given moment. Payloads go through PickValue or PickValues, Take hands
// the result to a table, and Shown gives the text for a moment. A name has to be declared in the
// table before Set or Take accepts it. The tests share only the constants here, and those that
// need a table build their own.
const std::vector<std::string> Declared = {"usd", "queue-no", "t_out"};

// 2024-03-04 (a Monday) 09:05:07 UTC.
const auto Moment = tvktest::At(2024, 3, 4, 9, 5) + 7s;

// Reads and renders `text` at Moment. The table knows only usd and gets no value for it, so {usd}
// comes out as its missing text.
std::string Rendered(const std::string& text) {
    ValueTable values;
    values.Declare({{"usd", ValueSource{.where = "shop/usd"}}});
    const auto read = tvk::show::ReadLiveText(text, Declared);
    EXPECT_TRUE(read) << text << ": " << (read ? "" : read.Message());
    // EXPECT_TRUE goes on after a failure, and ASSERT_TRUE can't stand in a function that returns
    // a value, so this return keeps a failed read from being dereferenced below.
    if (!read) return {};
    return tvk::show::RenderLiveText(*read, tvktest::UtcTime(Moment), values, Moment);
}

struct RenderCase {
    const char* text;
    const char* shown;
};

class Rendering : public testing::TestWithParam<RenderCase> {};

TEST_P(Rendering, EachPlaceholderStandsForItsValue) {
    EXPECT_EQ(Rendered(GetParam().text), GetParam().shown);
}

// Countdowns round up to the whole minute, and the rounding carries into hours and days. From
// 09:05:07 to 12:50 twelve days later is 12 days 03:44:53, shown as 03:45; to 2025-03-04T09:05 is
// 364 days 23:59:53, shown as 365 days 00:00. A single closing brace with no opening one stands
// for itself.
INSTANTIATE_TEST_SUITE_P(
    BuiltIns, Rendering,
    testing::Values(RenderCase{"plain text", "plain text"},
                    RenderCase{"{{braces}} }", "{braces} }"}, RenderCase{"{time}", "09:05"},
                    RenderCase{"{time:HH:MM.SS}", "09:05.07"}, RenderCase{"{date}", "04.03.2024"},
                    RenderCase{"{date:DD.MO}", "04.03"}, RenderCase{"{weekday}", "пн"},
                    RenderCase{"{weekday:en}", "Mon"},
                    RenderCase{"{countdown:2024-03-16T12:50}", "12 д 03:45"},
                    // a part of a minute left counts as a minute; past moments as none left
                    RenderCase{"{countdown:2024-03-04T09:05:30}", "0 д 00:01"},
                    RenderCase{"{countdown:2024-03-04T09:00}", "0 д 00:00"},
                    RenderCase{"до {countdown:2025-03-04T09:05}!", "до 365 д 00:00!"},
                    // nothing received yet: the value's missing text
                    RenderCase{"$ {usd}", "$ \u2014"}));

struct RefusalCase {
    const char* text;
    TextError error;
};

class Refusing : public testing::TestWithParam<RefusalCase> {};

// ASSERT_FALSE has to come first: the error kind and message are asked for only once the read is
// known to have failed.
TEST_P(Refusing, AMalformedOrUnknownPlaceholderIsRefused) {
    const auto read = tvk::show::ReadLiveText(GetParam().text, Declared);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.ErrorKind(), GetParam().error) << read.Message();
    EXPECT_FALSE(read.Message().empty());
    // What the text gave is quoted on one line: the refusal goes into the state and the answer.
    EXPECT_EQ(read.Message().find_first_of("\n\r\a"), std::string::npos) << read.Message();
}

// UnknownValue is for a well-formed name that isn't declared; a name in Cyrillic is Malformed
// instead. The dates fail on the calendar (2023 has no 29 February) and on the hour (24:00). The
// last three put a line break in the name, in an argument and in a number format, so the one-line
// check on the message meets each of them.
INSTANTIATE_TEST_SUITE_P(
    Texts, Refusing,
    testing::Values(RefusalCase{"{eur}", TextError::UnknownValue},
                    RefusalCase{"a {usd", TextError::Malformed},
                    RefusalCase{"{}", TextError::Malformed},
                    RefusalCase{"{два}", TextError::Malformed},
                    RefusalCase{"{weekday:de}", TextError::Malformed},
                    RefusalCase{"{countdown}", TextError::Malformed},
                    RefusalCase{"{countdown:2023-02-29T10:00}", TextError::Malformed},
                    RefusalCase{"{countdown:2024-03-04T24:00}", TextError::Malformed},
                    RefusalCase{"{usd:%s}", TextError::Malformed},
                    RefusalCase{"{usd:%d %d}", TextError::Malformed},
                    RefusalCase{"{a\nb}", TextError::Malformed},
                    RefusalCase{"{weekday:a\nb}", TextError::Malformed},
                    RefusalCase{"{usd:%d\n}", TextError::Malformed}));

// ValuesUsed gives names in order of first use, each once: usd stands twice in the text and is
// listed once, and the built-in time is left out. Doubled braces are plain text and don't make a
// text live. For an unknown name the error's detail is the bare name, without braces.
TEST(LiveTextReading, TellsWhichValuesATextUsesAndWhetherItChanges) {
    const auto live = tvk::show::ReadLiveText("{usd} {t_out} {usd:%.1f} {time}", Declared);
    ASSERT_TRUE(live);
    EXPECT_EQ(tvk::show::ValuesUsed(*live), (std::vector<std::string>{"usd", "t_out"}));
    EXPECT_TRUE(live->IsLive());
    const auto fixed = tvk::show::ReadLiveText("a {{b}}", Declared);
    ASSERT_TRUE(fixed);
    EXPECT_FALSE(fixed->IsLive());
    const auto unknown = tvk::show::ReadLiveText("x {eur}", Declared);
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.Error().detail, "eur");
}

TEST(NumberFormats, OneNumberConversionWithModestWidths) {
    // %% doesn't count as a conversion, so it may stand beside the one that is required.
    for (const char* good :
         {"%d", "%i", "%.2f", "%+.1f", "%5.1f %%", "курс %08.3F ₽", "%g", "%E"}) {
        EXPECT_TRUE(tvk::show::IsNumberFormat(good)) << good;
    }
    // In printf terms, %s and %n want pointers, %ld another integer type and %*d a second
    // argument, so none of them fits a single number. Three-digit widths and precisions are
    // refused too, as is a lone percent sign at the end.
    for (const char* bad :
         {"", "abc", "%%", "%s", "%x", "%n", "%d%d", "%123d", "%.100f", "%ld", "%*d", "%.f%"}) {
        EXPECT_FALSE(tvk::show::IsNumberFormat(bad)) << bad;
    }
    // Its text goes on the board's one line as it stands.
    const std::string offLine[] = {"%d\n",   "\t%.1f",    std::string("%g\0x", 4),
                                   "%d\x7f", "%d \u0085", "%d \xff"};
    // The list holds std::string, not const char*, because one format has a NUL inside: built with
    // the length 4, it keeps the x after the NUL. DEL, U+0085 and a byte that isn't UTF-8 are
    // refused like the line break and the tab.
    for (const std::string& bad : offLine) EXPECT_FALSE(tvk::show::IsNumberFormat(bad)) << bad;
}

// A text that isn't a number from end to end comes back as it was, so 12abc isn't cut to 12.
// 9007199254740993 is 2^53 + 1, which a double can't hold, so it shows that whole numbers don't
// pass through one. With %.2f, 1e308 would take 309 digits before the point, over the 200
// characters of a value, while 1e20 fits.
TEST(NumberFormats, ApplyToNumbersOnly) {
    const std::pair<std::pair<const char*, const char*>, const char*> cases[] = {
        {{"3.14159", "%.2f"}, "3.14"},
        {{"41.6", "%+d"}, "+42"},
        {{"-2.5", "%.1f°"}, "-2.5°"},
        {{"1e3", "%.0f"}, "1000"},
        {{"7", "%03d"}, "007"},
        {{"abc", "%.2f"}, "abc"},
        {{"12abc", "%d"}, "12abc"},
        {{"", "%d"}, ""},
        {{"nan", "%.1f"}, "nan"},
        {{"3.14159", ""}, "3.14159"},
        // %% writes a percent sign wherever it stands, before the conversion too
        {{"42", "%%f%d"}, "%f42"},
        {{"42", "%%d%.2f"}, "%d42.00"},
        {{"42", "%d%%"}, "42%"},
        {{"42", "%% %05.1f %%"}, "% 042.0 %"},
        // a whole number written as one is given to %d exactly, to the last digit
        {{"9223372036854775807", "%d"}, "9223372036854775807"},
        {{"9007199254740993", "%+d"}, "+9007199254740993"},
        {{"-9223372036854775808", "%i"}, "-9223372036854775808"},
        {{"-9.2e18", "%d"}, "-9200000000000000000"},
        // beyond the reach of %d, or longer than a value's text: as received, never clamped
        {{"9223372036854775808", "%d"}, "9223372036854775808"},
        {{"9.3e18", "%d"}, "9.3e18"},
        {{"1e300", "%d"}, "1e300"},
        {{"1e308", "%.2f"}, "1e308"},
        {{"-1e250", "%f"}, "-1e250"},
        {{"1e20", "%.1f"}, "100000000000000000000.0"},
    };
    for (const auto& [given, shown] : cases) {
        EXPECT_EQ(tvk::show::FormatValue(given.first, given.second), shown)
            << given.first << " " << given.second;
    }
}

TEST(ValueText, IsSanitizedBeforeItIsTypeset) {
    // The literal is split after \x7f because a hex escape takes in the hex digits that follow it,
    // and d is one. Each control character becomes one space.
    EXPECT_EQ(tvk::show::SanitizedValue("a\tb\nc\x7f"
                                        "d\u0085e"),
              "a b c d e");
    EXPECT_EQ(tvk::show::SanitizedValue("\xff"
                                        "ok"),
              "\uFFFDok");
    const std::string longText(300, 'x');
    EXPECT_EQ(tvk::show::SanitizedValue(longText), std::string(200, 'x'));
    // The limit counts characters, not bytes: 250 letters of two bytes are 500 bytes, and the
    // first 200 letters, 400 bytes, remain.
    std::string cyrillic;
    for (int i = 0; i < 250; ++i) cyrillic += "ж";
    EXPECT_EQ(tvk::show::SanitizedValue(cyrillic).size(), 400u);  // 200 two-byte characters
}

TEST(ValueText, IsPickedFromAPayloadByItsPointer) {
    const std::string payload = R"({"rates": {"usd": 92.5, "name": "доллар", "list": [1, 2]}})";
    const std::pair<const char*, const char*> picked[] = {
        {"/rates/usd", "92.5"}, {"/rates/name", "доллар"}, {"/rates/list", "[1,2]"}};
    // A number gives its digits, a string its text without quotes, and an array its compact JSON,
    // so the space in [1, 2] is gone.
    for (const auto& [pointer, text] : picked) {
        const auto value = tvk::show::PickValue(payload, pointer);
        ASSERT_TRUE(value) << pointer << ": " << value.Message();
        EXPECT_EQ(*value, text);
    }
    // An empty pointer takes the payload as plain text, so it needn't be JSON.
    const auto plain = tvk::show::PickValue("not json", "");
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, "not json");
}

// Gives 2 * `levels` bytes of nested arrays, which decides the limit a case meets: 30000 levels
// are 60000 bytes, under the 65536 allowed, so the depth is what refuses them; 100000 levels are
// 200000 bytes and are refused for size.
std::string Deep(std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
}

// `name` becomes part of the test's name, so it may hold only letters and digits; `says` is a
// piece of the message, not the whole.
struct PayloadRefusal {
    const char* name;
    std::string payload;
    const char* pointer;
    tvk::show::ValueError error;
    const char* says;
};

class PayloadRefusing : public testing::TestWithParam<PayloadRefusal> {};

// Each payload is refused with its reason, read without recursing through it.
TEST_P(PayloadRefusing, WithTheReason) {
    const auto picked = tvk::show::PickValue(GetParam().payload, GetParam().pointer);
    ASSERT_FALSE(picked) << *picked;
    EXPECT_EQ(picked.ErrorKind(), GetParam().error);
    EXPECT_NE(picked.Message().find(GetParam().says), std::string::npos) << picked.Message();
    // The message stays short even for payloads of tens of thousands of bytes, so it can't be
    // quoting them whole.
    EXPECT_LT(picked.Message().size(), 200u);
}

// 1e309 is past the largest double, about 1.8e308, and counts as NotJson though its syntax is
// fine. In the last case /t exists and the JSON is well formed, so only the padding gets it
// refused.
INSTANTIATE_TEST_SUITE_P(
    Payloads, PayloadRefusing,
    testing::Values(PayloadRefusal{"NotJson", "not json", "/rates/usd",
                                   tvk::show::ValueError::NotJson, "not JSON"},
                    PayloadRefusal{"NothingThere", R"({"rates": {}})", "/rates/usd",
                                   tvk::show::ValueError::NotFound,
                                   "nothing at the pointer /rates/usd"},
                    PayloadRefusal{"DeepArray", Deep(30000), "/0", tvk::show::ValueError::NotJson,
                                   "nested deeper than 32"},
                    PayloadRefusal{"DeepUnderAKey", R"({"t": )" + Deep(30000) + "}", "/t",
                                   tvk::show::ValueError::NotJson, "nested deeper than 32"},
                    PayloadRefusal{"DeeperThanAStackHolds", Deep(100000), "/0",
                                   tvk::show::ValueError::TooLarge, "larger than 65536 bytes"},
                    PayloadRefusal{"NumberBeyondADouble", R"({"t": 1e309})", "/t",
                                   tvk::show::ValueError::NotJson, "number overflow"},
                    PayloadRefusal{"LargerThanAValueIsPickedFrom",
                                   R"({"t": 1, "pad": ")" + std::string(70000, 'x') + "\"}", "/t",
                                   tvk::show::ValueError::TooLarge, "larger than 65536 bytes"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ValueText, OnlyTheBeginningOfALongPayloadIsKept) {
    // These 600000 bytes are far over the limit that refuses a payload read by pointer, yet with
    // an empty pointer the text is cut, not refused.
    std::string payload;
    for (int i = 0; i < 300000; ++i) payload += "ж";
    const auto plain = tvk::show::PickValue(payload, "");
    ASSERT_TRUE(plain);
    EXPECT_EQ(*plain, payload.substr(0, 400));  // 200 two-byte characters
    // About 60000 bytes, under the limit, so the payload is parsed and the string found in it is
    // cut to 200 characters.
    const auto picked = tvk::show::PickValue(R"({"t": ")" + std::string(60000, 'y') + "\"}", "/t");
    ASSERT_TRUE(picked) << picked.Message();
    EXPECT_EQ(*picked, std::string(200, 'y'));
}

// A source takes part when its `where` is the topic and it isn't a file: "other" has another
// topic, and "file" has the same `where` but another kind. Each value has its own result, so the
// missing /h doesn't keep "t" and "raw" from theirs.
TEST(ValueText, OnePayloadFeedsEachValueOfItsTopic) {
    const tvk::show::ValueSources sources = {
        {"t", ValueSource{.where = "room", .pointer = "/t"}},
        {"h", ValueSource{.where = "room", .pointer = "/h"}},
        {"raw", ValueSource{.where = "room"}},
        {"other", ValueSource{.where = "hall", .pointer = "/t"}},
        {"file", ValueSource{.kind = ValueSource::Kind::File, .where = "room"}},
    };
    const auto picked = tvk::show::PickValues(sources, "room", R"({"t": 21.5})");
    ASSERT_EQ(picked.size(), 3u);
    EXPECT_EQ(*picked.at("t"), "21.5");
    EXPECT_EQ(picked.at("h").ErrorKind(), tvk::show::ValueError::NotFound);
    EXPECT_EQ(*picked.at("raw"), R"({"t": 21.5})");
}

TEST(ValueTableTest, ARefusedPayloadLeavesTheValueAndSaysWhy) {
    ValueTable values;
    values.Declare({{"t", ValueSource{.where = "room", .pointer = "/t"}}});
    EXPECT_EQ(values.Refusal("t"), nullptr);
    ASSERT_TRUE(values.Take("t", tvk::show::PickValue(R"({"t": 5})", "/t"), Moment));
    // Take returns true for a refused payload as well: the result tells whether the name is
    // declared, not whether the value changed. The old value and its time of receipt stay, and the
    // reason is kept until a good payload clears it.
    ASSERT_TRUE(values.Take("t", tvk::show::PickValue(Deep(1000), "/t"), Moment + 1s));
    ASSERT_NE(values.Refusal("t"), nullptr);
    EXPECT_NE(values.Refusal("t")->find("nested deeper"), std::string::npos);
    EXPECT_EQ(values.Shown("t", "", Moment + 1s), "5");
    EXPECT_EQ(values.Received("t")->at, Moment);
    ASSERT_TRUE(values.Take("t", tvk::show::PickValue(R"({"t": 6})", "/t"), Moment + 2s));
    EXPECT_EQ(values.Refusal("t"), nullptr);
    EXPECT_EQ(values.Shown("t", "", Moment + 2s), "6");
    // The payload is good here; false comes from "u" not being declared.
    EXPECT_FALSE(values.Take("u", tvk::show::PickValue("1", ""), Moment));
}

TEST(ValueTableTest, AValueShowsFormattedUntilItGoesStale) {
    ValueTable values;
    values.Declare(
        {{"usd",
          ValueSource{.where = "shop/usd", .format = "%.2f", .stale = 60s, .missing = "нет"}}});
    EXPECT_EQ(values.Shown("usd", "", Moment), "нет");
    EXPECT_FALSE(values.Set("eur", "1", Moment));
    EXPECT_TRUE(values.Set("usd", "92.456", Moment));
    EXPECT_EQ(values.Shown("usd", "", Moment + 59s), "92.46");
    // A format given to Shown goes before the source's own, which an empty one falls back on:
    // 92.456 shows as 92 with %.0f and as 92.46 with %.2f.
    EXPECT_EQ(values.Shown("usd", "%.0f", Moment + 59s), "92");
    EXPECT_EQ(values.NextStaleness(Moment + 10s), Moment + 60s);
    // The value is stale from the 60th second itself, not after it, the very moment NextStaleness
    // named. Once that has passed there is no next one.
    EXPECT_EQ(values.Shown("usd", "", Moment + 60s), "нет");
    EXPECT_EQ(values.NextStaleness(Moment + 60s), std::nullopt);
}

// However long the format's own text, what the value shows is valid UTF-8 on one line.
TEST(ValueTableTest, AFormattedValueShowsValidText) {
    // Uncut, the shown text would be 2 + 100 * 2 = 202 bytes. After the two digits each letter
    // takes two bytes, so a cut at an odd count would split one, and the UTF-8 check would catch
    // it. The test leaves the length itself open.
    std::string format = "%.0f";
    for (int i = 0; i < 100; ++i) format += "ж";
    ValueTable values;
    values.Declare({{"t", ValueSource{.where = "hall/t", .format = format}}});
    ASSERT_TRUE(values.Set("t", "21", Moment));
    const std::string shown = values.Shown("t", "", Moment);
    EXPECT_TRUE(shown.starts_with("21жж")) << shown;
    EXPECT_TRUE(tvk::IsValidUtf8(shown)) << shown;
}

// Declaring again keeps a value only where the name and its source are both as before. "eur" keeps
// its name but moves to another topic, so its 99 is dropped and the default missing text shows
// until something new arrives.
TEST(ValueTableTest, ANewShowKeepsTheValuesItDeclaresAlike) {
    ValueTable values;
    const ValueSource usd{.where = "shop/usd"};
    values.Declare({{"usd", usd}, {"eur", ValueSource{.where = "shop/eur"}}});
    ASSERT_TRUE(values.Set("usd", "92", Moment));
    ASSERT_TRUE(values.Set("eur", "99", Moment));
    values.Declare({{"usd", usd}, {"eur", ValueSource{.where = "bank/eur"}}});
    EXPECT_EQ(values.Shown("usd", "", Moment), "92");
    EXPECT_EQ(values.Shown("eur", "", Moment), "\u2014");
}

}  // namespace
