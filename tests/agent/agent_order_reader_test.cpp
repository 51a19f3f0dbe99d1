// The agent's order reader on shows that carry their BDF fonts inline ("font-data"): read from
// the order itself, never from a file, and refused with the item and the field when they cannot
// be used. And what its refusals quote of an order.

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tvk/fonts.h"
#include "tvk/typeset.h"
#include "tvkagent/orders.h"
#include "tvkshow/show_file.h"
#include "tvktest/temp_dir.h"

namespace {

using Json = nlohmann::json;
using tvk::agent::OrderError;

// Both tests below start from this one BDF text, and the refusal cases derive their bad fonts from
// copies of it, so an edit to tiny.bdf can break several of them at once.
const std::string Tiny = tvktest::TempDir::Read(TVK_TEST_DATA_DIR "/tiny.bdf");

// Changes the first match only, in a copy. If `from` is absent, find gives npos and replace throws
// std::out_of_range, so a case can't go on with an unaltered font.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

const tvk::agent::OrderReader& Reader() {
    static const tvk::agent::OrderReader reader(TVK_FONTS_DIR "/chartable.tvk");
    return reader;
}

TEST(InlineFonts, ATextIsSetInTheFontTheShowCarries) {
    const tvk::FontLoad tiny = tvk::TypefaceFromBdfText(Tiny);
    ASSERT_TRUE(tiny) << tiny.Message();
    const tvk::ColumnImage wanted = tvk::Typeset(**tiny, "Ag").columns;
    const std::string shows[] = {
        Json{{"items", {{{"text", "Ag"}, {"font-data", Tiny}}}}}.dump(),
        Json{{"font-data", Tiny}, {"items", {{{"data", "AQ=="}}, {{"text", "Ag"}}}}}.dump(),
    };
    for (const std::string& show : shows) {
        const tvk::agent::OrderRead read = Reader().ReadShow(show);
        ASSERT_TRUE(read) << read.Message();
        EXPECT_EQ(std::get<tvk::agent::ShowOrder>(*read).show.items.back().image, wanted);
    }
    const tvk::agent::OrderRead alert =
        Reader().ReadAlert(Json{{"text", "Ag"}, {"font-data", Tiny}}.dump());
    ASSERT_TRUE(alert) << alert.Message();
    EXPECT_EQ(std::get<tvk::agent::AlertOrder>(*alert).item.image, wanted);
}

TEST(InlineFonts, AFontThatCannotBeUsedIsRefusedWithItsItemAndField) {
    const struct {
        const char* name;
        Json items;
        tvk::agent::OrderError error;
        std::size_t item;
        std::string field;
        std::string said;  // a piece of the message
    } cases[] = {
        {"malformed",
         {{{"data", "AQ=="}},
          {{"text", "A"}, {"font-data", Replaced(Tiny, "BBX 5 8 0 -1", "BBX 5")}}},
         tvk::agent::OrderError::Invalid,
         2,
         "font-data",
         "show: item 2: \"font-data\": not a usable BDF font: line 12"},
        {"not BDF",
         {{{"text", "A"}, {"font-data", "hello"}}},
         tvk::agent::OrderError::Invalid,
         1,
         "font-data",
         "not a usable BDF font"},
        {"too tall",
         {{{"text", "A"}, {"font-data", Replaced(Tiny, "FONT_ASCENT 7", "FONT_ASCENT 9")}}},
         tvk::agent::OrderError::Invalid,
         1,
         "font-data",
         "10 pixels high"},
        {"too large",
         {{{"text", "A"}, {"font-data", Tiny + std::string(tvk::show::MaxInlineFontBytes, ' ')}}},
         tvk::agent::OrderError::Invalid,
         1,
         "font-data",
         "at most 1048576 bytes"},
        {"not text",
         {{{"text", "A"}, {"font-data", 5}}},
         tvk::agent::OrderError::Invalid,
         1,
         "font-data",
         "must be a string"},
        {"on a picture",
         {{{"data", "AQ=="}, {"font-data", Tiny}}},
         tvk::agent::OrderError::Invalid,
         1,
         "font-data",
         "only text and clock items use a font"},
        {"with a file too",
         {{{"text", "A"}, {"font-data", Tiny}, {"font", "x.bdf"}}},
         tvk::agent::OrderError::NamesAFile,
         1,
         "font",
         "may not name a file"},
        {"a file",
         {{{"text", "A"}, {"font", TVK_TEST_DATA_DIR "/tiny.bdf"}}},
         tvk::agent::OrderError::NamesAFile,
         1,
         "font",
         "may not name a file"},
    };
    for (const auto& c : cases) {
        const tvk::agent::OrderRead read = Reader().ReadShow(Json{{"items", c.items}}.dump());
        ASSERT_FALSE(read) << c.name;
        const auto& refusal = read.Error();
        EXPECT_EQ(refusal.kind, c.error) << c.name << ": " << refusal.message;
        EXPECT_EQ(refusal.item, c.item) << c.name;
        EXPECT_EQ(refusal.field, c.field) << c.name;
        EXPECT_NE(refusal.message.find(c.said), std::string::npos)
            << c.name << ": " << refusal.message;
    }
}

// A name an order gives is quoted in the refusal on one line and cut short, whatever it holds:
// the refusal goes into the state and the answer, and tvkctl prints it.
TEST(OrderRefusals, QuoteTheNamesOfTheOrderOnOneLine) {
    const std::string name = "a\nb\u0007" + std::string(100, 'c');
    const struct {
        tvk::agent::OrderRead read;
        std::size_t longest;  // the refusal's length at most
    } refused[] = {
        {Reader().Read(tvk::net::OrderKind::Text,
                       Json{{"text", "A"}, {"for", 5}, {name, 1}}.dump()),
         150},
        {Reader().ReadShow(
             Json{{"values", {{name, {{"file", "x"}}}}}, {"items", {{{"text", "A"}}}}}.dump()),
         150},
        // A timed message that is not JSON past the name: the member it stopped in is named,
        // beside where the JSON broke.
        {Reader().Read(tvk::net::OrderKind::Text, R"({"text": "A", )" + Json(name).dump() + " 1}"),
         300},
    };
    for (const auto& [read, longest] : refused) {
        ASSERT_FALSE(read);
        const std::string& message = read.Message();
        EXPECT_EQ(message.find_first_of("\n\a"), std::string::npos) << message;
        EXPECT_NE(message.find("\"a?b?cccc"), std::string::npos) << message;
        EXPECT_LT(message.size(), longest) << message;
    }
}

}  // namespace
