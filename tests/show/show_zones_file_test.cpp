// Reading zones and values from a show file: what a good show becomes, and each refusal with
// its zone, item and field.

#include <gtest/gtest.h>

#include <string>

#include "tvk/files.h"
#include "tvkshow/show_file.h"
#include "tvktest/data_folders.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using tvk::show::ValueSource;

// Each test here gets its own folder holding a made-up glyph table, writes show text into it as a
// file and loads that with LoadShowFile. One test then walks through the Show that a good file
// gives, down to columns, values and defaults. The other runs once for each entry of a table of
// broken shows and compares the failure's kind, zone, item, field and message. The table's JSON is
// partly built by TwoZones and WithValue, which wrap a fragment in an otherwise valid show.
class ZonedShow : public testing::Test {
  protected:
    // Runs before each test body, so that the glyph table is in place before Load is called. Texts
    // need a face made from it: without one, a good text could not become an image.
    ZonedShow() {
        // Six bytes make one glyph, so bytes 0 to 5 hold 0, bytes 6 to 11 hold 1, and so on.
        tvk::GlyphTable table{};
        for (std::size_t i = 0; i < table.size(); ++i)
            table[i] = static_cast<tvk::ColumnByte>(i / 6);
        // The size is passed along with the pointer because the table starts with zero bytes; as a
        // plain C string it would end up empty.
        dir.Write(tvk::GlyphTableFileName,
                  {reinterpret_cast<const char*>(table.data()), table.size()});
    }

    // Writes the text and loads it by the path Write returns. The name is fixed, as the refusals
    // expect it at the start of a message ("show.json: zone 2: ..."), and a second call in one
    // test replaces the first show.
    tvk::show::ShowLoad Load(const std::string& json) {
        return tvk::show::LoadShowFile(dir.Write("show.json", json));
    }

    // The order of these members matters: inFolder is built from dir's path, so dir has to be
    // declared before it, and it is then also destroyed after it.
    tvktest::ScopedNoInstalledData noInstalledData;
    tvktest::TempDir dir;
    tvktest::ScopedWorkingDirectory inFolder{dir.path()};
};

TEST_F(ZonedShow, ReadsZonesAndValues) {
    const auto loaded = Load(R"({
        "values": {
            "usd": {"mqtt": "shop/rates", "pointer": "/rates/usd", "format": "%.2f",
                    "stale": 600, "missing": "нет\u0007"},
            "queue": {"file": "queue.txt"}
        },
        "zones": [
            {"columns": [0, 39], "items": [{"clock": "HH:MM"}]},
            {"columns": [40, 179], "items": [
                {"text": "$ {usd} {{q}}: {queue}", "effect": "scroll"},
                {"text": "{{plain}}"}
            ]}
        ]})");
    ASSERT_TRUE(loaded) << loaded.Message();
    const tvk::show::Show& show = *loaded;
    // Items live either at the top or inside zones, so a show with zones leaves the top list
    // empty.
    EXPECT_TRUE(show.items.empty());
    ASSERT_EQ(show.zones.size(), 2u);
    EXPECT_EQ(show.zones[0].first, 0);
    EXPECT_EQ(show.zones[0].last, 39);
    EXPECT_EQ(show.zones[1].first, 40);
    // Both ends belong to the zone: 179 - 40 + 1 = 140.
    EXPECT_EQ(show.zones[1].Width(), 140u);
    ASSERT_EQ(show.zones[1].items.size(), 2u);
    // A text that names a value cannot be drawn while loading. It stays live and keeps its face,
    // so that it can be drawn once the value is known.
    EXPECT_TRUE(show.zones[1].items[0].live.has_value());
    EXPECT_NE(show.zones[1].items[0].face, nullptr);
    // A text of literals only is set once, its braces written singly.
    EXPECT_FALSE(show.zones[1].items[1].live.has_value());
    // "{{plain}}" is drawn as "{plain}", which is 7 characters of 6 columns each, 42 in all.
    EXPECT_EQ(show.zones[1].items[1].image.size(), 7u * 6);

    const ValueSource& usd = show.values.at("usd");
    EXPECT_EQ(usd.kind, ValueSource::Kind::Mqtt);
    EXPECT_EQ(usd.where, "shop/rates");
    EXPECT_EQ(usd.pointer, "/rates/usd");
    EXPECT_EQ(usd.format, "%.2f");
    EXPECT_EQ(usd.stale, 600s);
    // The control character from the JSON has turned into a space.
    EXPECT_EQ(usd.missing, "нет ");
    const ValueSource& queue = show.values.at("queue");
    EXPECT_EQ(queue.kind, ValueSource::Kind::File);
    // The file's relative name comes back joined to the folder the show was loaded from.
    EXPECT_EQ(queue.where, (dir / "queue.txt").string());
    // The queue gives neither "stale" nor "missing", so these two lines fix the defaults: no time
    // limit, and a dash as the stand-by text.
    EXPECT_EQ(queue.stale, std::nullopt);
    EXPECT_EQ(queue.missing, "\u2014");
}

// A show that must be refused, with what the failure has to say about it. The name also becomes
// part of the test's name, so it has to be unique and made of letters and digits.
struct ZoneRefusal {
    const char* name;
    std::string json;
    // Zones and items count from 1; 0 says that the failure lies in no particular one.
    std::size_t zone;
    std::size_t item;
    const char* field;
    // A part of the message is enough, so the rest of its wording may change freely.
    const char* message;
};

// The arguments go in as bare JSON, so that even a malformed range such as "[0]" can be tried. The
// items are valid, which leaves the columns as the thing to refuse.
std::string TwoZones(const std::string& first, const std::string& second) {
    return R"({"zones": [{"columns": )" + first + R"(, "items": [{"text": "A"}]}, {"columns": )" +
           second + R"(, "items": [{"text": "B"}]}]})";
}

// The value goes in as bare JSON, the text between quotes. The default text uses v, as a declared
// value that no text uses is refused too; NeverUsed passes "plain" to get just that.
std::string WithValue(const std::string& value, const std::string& text = "{v}") {
    return R"({"values": {"v": )" + value + R"(}, "items": [{"text": ")" + text + R"("}]})";
}

// Ranges are tried right at their edges: Overlapping shares the single column 90, and OffTheBoard
// ends at 180, one past the last column. An item outside zones is reported with zone 0, as in
// UnknownValue. BadValueName also leaves its value unused, so the bad name has to be what the
// message reports.
const ZoneRefusal ZoneRefusals[] = {
    {"ItemsAndZones", R"({"items": [], "zones": []})", 0, 0, "zones", "not both"},
    {"NoZones", R"({"zones": []})", 0, 0, "zones", "1 to 16 zones"},
    {"SeventeenZones",
     [] {
         // Zone i covers just column i, so the seventeen do not overlap and their number, one
         // above the limit, is what gets refused.
         std::string zones;
         for (int i = 0; i < 17; ++i) {
             zones += std::string(i ? ", " : "") + R"({"columns": [)" + std::to_string(i) + ", " +
                      std::to_string(i) + R"(], "items": []})";
         }
         return R"({"zones": [)" + zones + "]}";
     }(),
     0, 0, "zones", "1 to 16 zones"},
    {"Overlapping", TwoZones("[0, 90]", "[90, 179]"), 2, 0, "columns",
     "zone 2: \"columns\": overlaps zone 1 (columns 0 to 90)"},
    {"FirstAfterLast", TwoZones("[0, 9]", "[50, 40]"), 2, 0, "columns", "FIRST not after LAST"},
    {"OffTheBoard", TwoZones("[0, 9]", "[10, 180]"), 2, 0, "columns", "(found 180)"},
    {"NegativeColumn", TwoZones("[-1, 9]", "[10, 20]"), 1, 0, "columns", "(found -1)"},
    {"OneColumn", TwoZones("[0]", "[10, 20]"), 1, 0, "columns", "must be [FIRST, LAST]"},
    {"NoColumns", R"({"zones": [{"items": []}]})", 1, 0, "columns", "missing"},
    {"NoZoneItems", R"({"zones": [{"columns": [0, 9]}]})", 1, 0, "items", "missing"},
    {"UnknownZoneField", R"({"zones": [{"columns": [0, 9], "items": [], "speed": 2}]})", 1, 0,
     "speed", "unknown field"},
    {"ItemInZoneTwo",
     R"({"zones": [{"columns": [0, 9], "items": []},
                   {"columns": [10, 20], "items": [{"text": "A"}, {"text": "B", "speed": 11}]}]})",
     2, 2, "speed", "show.json: zone 2: item 2: \"speed\": must be"},
    {"UnknownValue", R"({"items": [{"text": "A"}, {"text": "{eur}"}]})", 0, 2, "text",
     "item 2: \"text\": {eur}: no value of that name"},
    {"MalformedCountdown", R"({"items": [{"text": "{countdown:2025-13-01T00:00}"}]})", 0, 1, "text",
     "YYYY-MM-DDTHH:MM"},
    {"UnclosedBrace", R"({"items": [{"text": "a { b"}]})", 0, 1, "text", "{{"},
    {"NeverUsed", WithValue(R"({"mqtt": "a/b"})", "plain"), 0, 0, "values",
     "\"values\": \"v\": declared, but no text uses it"},
    {"TwoSources", WithValue(R"({"mqtt": "a/b", "file": "v.txt"})"), 0, 0, "values",
     "exactly one source"},
    {"NoSource", WithValue(R"({"format": "%d"})"), 0, 0, "values", "exactly one source"},
    {"Wildcard", WithValue(R"({"mqtt": "shop/+/usd"})"), 0, 0, "values", "wildcards"},
    {"NotANumberFormat", WithValue(R"({"mqtt": "a/b", "format": "%s"})"), 0, 0, "values",
     "\"format\": \"%s\" is not a number format"},
    {"TwoConversions", WithValue(R"({"mqtt": "a/b", "format": "%d/%d"})"), 0, 0, "values",
     "not a number format"},
    {"StaleZero", WithValue(R"({"mqtt": "a/b", "stale": 0})"), 0, 0, "values",
     "\"stale\": must be a whole number of seconds from 1"},
    {"BadPointer", WithValue(R"({"mqtt": "a/b", "pointer": "rates"})"), 0, 0, "values",
     "JSON pointer"},
    {"UnknownValueField", WithValue(R"({"mqtt": "a/b", "colour": 1})"), 0, 0, "values",
     "\"colour\": unknown field"},
    {"BadValueName", R"({"values": {"1v": {"mqtt": "a"}}, "items": [{"text": "A"}]})", 0, 0,
     "values", "a value's name"},
    {"ValuesNotAnObject", R"({"values": [], "items": []})", 0, 0, "values", "must be an object"},
};

// ZonedShow already derives from testing::Test, so the parameter is added through
// WithParamInterface; TestWithParam would bring in a second Test base.
class RefusedZonedShow : public ZonedShow, public testing::WithParamInterface<ZoneRefusal> {};

TEST_P(RefusedZonedShow, GivesTheZoneTheItemAndTheField) {
    const ZoneRefusal& c = GetParam();
    const auto loaded = Load(c.json);
    // Stops here if the show was accepted, as there would be no error to read below.
    ASSERT_FALSE(loaded);
    const auto& failure = loaded.Error();
    EXPECT_EQ(failure.kind, tvk::show::ShowError::Invalid);
    EXPECT_NE(failure.message.find(c.message), std::string::npos) << failure.message;
    EXPECT_EQ(failure.zone, c.zone) << failure.message;
    EXPECT_EQ(failure.item, c.item) << failure.message;
    EXPECT_EQ(failure.field, c.field) << failure.message;
    // With a zone set, the message must name it as well, for example ": zone 2: "; the colon in
    // front ends the file's name.
    if (c.zone > 0) {
        EXPECT_NE(failure.message.find(": zone " + std::to_string(c.zone) + ": "),
                  std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Shows, RefusedZonedShow, testing::ValuesIn(ZoneRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
