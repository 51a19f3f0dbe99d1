// Reading show files: what a good show becomes, and every refusal naming its place.

#include <gtest/gtest.h>

#include <string>

#include "tvk/files.h"
#include "tvkshow/show_file.h"
#include "tvktest/data_folders.h"
#include "tvktest/temp_dir.h"

namespace {

using tvk::ColumnImage;
using tvk::show::Align;
using tvk::show::Effect;
using tvk::show::LoadShowFile;
using tvk::show::ShowError;

// A folder holding a show's files, also the working directory (where "chartable.tvk" is found).
class ShowFolder : public testing::Test {
  protected:
    ShowFolder() {
        for (std::size_t i = 0; i < table.size(); ++i) {
            table[i] = static_cast<tvk::ColumnByte>(i / 6);
        }
        dir.Write(tvk::GlyphTableFileName,
                  {reinterpret_cast<const char*>(table.data()), table.size()});
        dir.Write("logo.tvk", "\x01\x02\x03");
    }

    tvk::show::ShowLoad Load(const std::string& json) {
        return LoadShowFile(dir.Write("show.json", json));
    }

    tvktest::ScopedNoInstalledData noInstalledData;
    tvktest::TempDir dir;
    tvktest::ScopedWorkingDirectory inFolder{dir.path()};
    tvk::GlyphTable table{};
};

TEST_F(ShowFolder, ReadsEveryKindOfItem) {
    // The picture is found from the show's folder, wherever the program runs.
    std::filesystem::create_directory(dir / "elsewhere");
    std::filesystem::current_path(dir / "elsewhere");
    std::filesystem::copy_file(dir / tvk::GlyphTableFileName,
                               dir / "elsewhere" / tvk::GlyphTableFileName);
    const auto loaded = Load(R"({"items": [
        {"text": "Я", "align": "center", "seconds": 3},
        {"picture": "logo.tvk", "effect": "scroll", "speed": 2, "repeat": 3},
        {"data": "BAUG", "effect": "scroll-in", "align": "right"},
        {"clock": "HH:MM", "effect": "blink", "period": 0.25, "days": ["sat", "sun"],
         "from": "22:00", "to": "06:30", "until": "2025-01-31T23:59"}
    ]})");
    ASSERT_TRUE(loaded) << loaded.message;
    const auto& items = loaded.show.items;
    ASSERT_EQ(items.size(), 4u);

    EXPECT_EQ(items[0].image, ColumnImage(6, 0xDF - 1));
    EXPECT_EQ(items[0].align, Align::Center);
    EXPECT_EQ(items[0].duration, std::chrono::seconds(3));
    EXPECT_EQ(items[1].image, (ColumnImage{1, 2, 3}));
    EXPECT_EQ(items[1].effect, Effect::Scroll);
    EXPECT_EQ(items[1].speed, 2);
    EXPECT_EQ(items[1].repeat, 3);
    EXPECT_EQ(items[2].image, (ColumnImage{4, 5, 6}));
    EXPECT_EQ(items[2].effect, Effect::ScrollIn);
    EXPECT_EQ(items[3].clockFormat, "HH:MM");
    EXPECT_EQ(items[3].period, std::chrono::milliseconds(250));
    EXPECT_EQ(items[3].when.days, 0b1000001u);
    EXPECT_EQ(items[3].when.fromMinute, 22 * 60);
    EXPECT_EQ(items[3].when.toMinute, 6 * 60 + 30);
    EXPECT_EQ(items[3].when.until, (tvk::show::CivilTime{2025, 1, 31, 23, 59, 0}));
}

TEST_F(ShowFolder, AFontIsLookedForInTheShowsFolderFirst) {
    std::filesystem::create_directory(dir / "shows");
    tvk::GlyphTable other{};
    other.fill(0x55);
    dir.Write("shows/other.tvk", {reinterpret_cast<const char*>(other.data()), other.size()});
    dir.Write("shows/show.json", R"({"font": "other.tvk", "items": [{"text": "A"}]})");

    const auto loaded = LoadShowFile(dir / "shows" / "show.json");
    ASSERT_TRUE(loaded) << loaded.message;
    EXPECT_EQ(loaded.show.items[0].image, ColumnImage(6, 0x55));
}

struct Refusal {
    const char* name;
    std::string json;
    ShowError error;
    const char* message;
};

const Refusal Refusals[] = {
    {"MalformedJson", "{\"items\": [\n  {\"text\": \"A\",}\n]}", ShowError::NotJson,
     "show.json: not valid JSON at line 2, column 16"},
    {"NotAnObject", "[]", ShowError::Invalid, "show.json: the show must be a JSON object"},
    {"NoItems", "{}", ShowError::Invalid, "show.json: \"items\": missing"},
    {"UnknownShowField", R"({"items": [], "colour": 1})", ShowError::Invalid,
     "show.json: \"colour\": unknown field"},
    {"UnknownEffect", R"({"items": [{"text": "A"}, {"text": "B", "effect": "spin"}]})",
     ShowError::Invalid, "show.json: item 2: \"effect\": unknown value \"spin\""},
    {"SpeedZero", R"({"items": [{"text": "A", "effect": "scroll", "speed": 0}]})",
     ShowError::Invalid, "show.json: item 1: \"speed\": must be from 1 to 10 (found 0)"},
    {"SpeedEleven", R"({"items": [{"text": "A", "effect": "scroll", "speed": 11}]})",
     ShowError::Invalid, "show.json: item 1: \"speed\": must be from 1 to 10 (found 11)"},
    {"SpeedNotWhole", R"({"items": [{"text": "A", "speed": 1.5}]})", ShowError::Invalid,
     "item 1: \"speed\": must be a whole number"},
    {"NoSource", R"({"items": [{"effect": "static"}]})", ShowError::Invalid,
     "item 1: needs exactly one of"},
    {"TwoSources", R"({"items": [{"text": "A", "picture": "logo.tvk"}]})", ShowError::Invalid,
     "item 1: needs exactly one of"},
    {"UnknownItemField", R"({"items": [{"text": "A", "sekonds": 2}]})", ShowError::Invalid,
     "item 1: \"sekonds\": unknown field"},
    {"MissingPicture", R"({"items": [{"text": "A"}, {"picture": "gone.tvk"}]})",
     ShowError::MissingFile, "show.json: item 2: \"picture\": cannot read gone.tvk"},
    {"BadBase64", R"({"items": [{"data": "AB$D"}]})", ShowError::Invalid,
     "item 1: \"data\": not valid base64"},
    {"ZeroSeconds", R"({"items": [{"text": "A", "seconds": 0}]})", ShowError::Invalid,
     "item 1: \"seconds\": must be a number of seconds above 0"},
    {"BadDay", R"({"items": [{"text": "A", "days": ["mon", "someday"]}]})", ShowError::Invalid,
     "item 1: \"days\": \"someday\" is not one of"},
    {"BadFrom", R"({"items": [{"text": "A", "from": "25:00"}]})", ShowError::Invalid,
     "item 1: \"from\": must be a time of day as HH:MM"},
    {"BadUntil", R"({"items": [{"text": "A", "until": "tomorrow"}]})", ShowError::Invalid,
     "item 1: \"until\": must be a date and time"},
    {"MissingItemFont", R"({"items": [{"text": "A", "font": "gone.bdf"}]})", ShowError::MissingFile,
     "show.json: item 1: \"font\": gone.bdf: cannot open the font"},
    {"MissingShowFont", R"({"font": "gone.tvk", "items": []})", ShowError::MissingFile,
     "show.json: \"font\": gone.tvk: cannot open the glyph table"},
    {"FontOnAPicture", R"({"items": [{"picture": "logo.tvk", "font": "x.bdf"}]})",
     ShowError::Invalid, "item 1: \"font\": only text and clock items use a font"},
};

class RefusedShow : public ShowFolder, public testing::WithParamInterface<Refusal> {};

TEST_P(RefusedShow, NamesThePlace) {
    const Refusal& c = GetParam();
    const auto loaded = Load(c.json);
    EXPECT_EQ(loaded.error, c.error);
    EXPECT_NE(loaded.message.find(c.message), std::string::npos) << loaded.message;
    EXPECT_TRUE(loaded.show.items.empty());
}

INSTANTIATE_TEST_SUITE_P(Shows, RefusedShow, testing::ValuesIn(Refusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ShowFolder, RefusesAFontTallerThanTheBoard) {
    std::string font =
        "STARTFONT 2.1\nFONT tall\nSIZE 9 75 75\nFONTBOUNDINGBOX 5 9 0 -2\nSTARTPROPERTIES 2\n"
        "FONT_ASCENT 7\nFONT_DESCENT 2\nENDPROPERTIES\nCHARS 0\nENDFONT\n";
    dir.Write("tall.bdf", font);
    const auto loaded = Load(R"({"items": [{"clock": "HH", "font": "tall.bdf"}]})");
    EXPECT_EQ(loaded.error, ShowError::BadFont);
    EXPECT_EQ(loaded.message,
              "show.json: item 1: \"font\": tall.bdf: the font is 9 pixels high; the board has "
              "8 rows");
}

TEST_F(ShowFolder, RefusesTextWithoutTheGlyphTable) {
    std::filesystem::remove(dir / tvk::GlyphTableFileName);
    const auto loaded = Load(R"({"items": [{"text": "A"}]})");
    EXPECT_EQ(loaded.error, ShowError::MissingFile);
    EXPECT_EQ(loaded.message,
              "show.json: item 1: \"text\": chartable.tvk: cannot open the glyph table");
}

TEST_F(ShowFolder, RefusesPicturesWiderThanAMillionColumns) {
    dir.Write("wide.tvk", std::string(1'000'001, '\x01'));
    dir.Write("widest.tvk", std::string(1'000'000, '\x01'));
    EXPECT_TRUE(Load(R"({"items": [{"picture": "widest.tvk"}]})"));
    const auto loaded = Load(R"({"items": [{"picture": "wide.tvk"}]})");
    EXPECT_EQ(loaded.error, ShowError::Invalid);
    EXPECT_NE(loaded.message.find("at most 1000000 columns"), std::string::npos);
}

TEST(ShowFile, AMissingShowFileIsSaidToBeUnreadable) {
    tvktest::TempDir dir;
    const auto loaded = LoadShowFile(dir / "none.json");
    EXPECT_EQ(loaded.error, ShowError::CannotRead);
    EXPECT_NE(loaded.message.find("none.json"), std::string::npos);
}

}  // namespace
