// Reading show files: what a good show becomes, and every refusal naming its place.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "tvk/encoding.h"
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
    // Glyph n gets six columns that each hold the value n: bytes 0 to 5 are 0, bytes 6 to 11 are
    // 1, and so on. The image of a text item then tells by its values which glyph was drawn, which
    // the tests compare against. Change the divisor and the expected images below no longer hold.
    ShowFolder() {
        for (std::size_t i = 0; i < table.size(); ++i) {
            table[i] = static_cast<tvk::ColumnByte>(i / 6);
        }
        // Written under the default name, so text and clock items that name no font draw with it.
        // Tests that need it absent or of another size remove or overwrite it after this
        // constructor has run.
        dir.Write(tvk::GlyphTableFileName,
                  {reinterpret_cast<const char*>(table.data()), table.size()});
        // One byte is one column, so this picture loads as the three columns 1, 2, 3.
        dir.Write("logo.tvk", "\x01\x02\x03");
    }

    // Each call writes over the same show.json, so a test can load several shows in turn. Refusals
    // of what the show holds then begin with the bare name "show.json: ", not the folder's path,
    // which is what the expected messages rely on. A show in another folder, or under another
    // name, has to go to LoadShowFile directly.
    tvk::show::ShowLoad Load(const std::string& json) {
        return LoadShowFile(dir.Write("show.json", json));
    }

    tvktest::ScopedNoInstalledData noInstalledData;
    tvktest::TempDir dir;
    // Must stay below dir: members are built in the order they are declared, and this one takes
    // dir's path. Destruction runs the other way round, so it ends while the folder's own object
    // still exists.
    tvktest::ScopedWorkingDirectory inFolder{dir.path()};
    tvk::GlyphTable table{};
};

// One item for each of the four sources: text, picture, data and clock. The fields are spread over
// the items so that a mix-up between two items, or a value left at its default, shows up as a
// wrong field.
TEST_F(ShowFolder, ReadsEveryKindOfItem) {
    // The picture is found from the show's folder, wherever the program runs.
    std::filesystem::create_directory(dir / "elsewhere");
    // The show stays one folder up from the new working directory. logo.tvk is not copied along,
    // so the second item loads only if its name is taken relative to the show.
    std::filesystem::current_path(dir / "elsewhere");
    // The first item has text and no font, so the default table has to be within reach from the
    // new working directory too.
    std::filesystem::copy_file(dir / tvk::GlyphTableFileName,
                               dir / "elsewhere" / tvk::GlyphTableFileName);
    const auto loaded = Load(R"({"items": [
        {"text": "Я", "align": "center", "seconds": 3},
        {"picture": "logo.tvk", "effect": "scroll", "speed": 2, "repeat": 3},
        {"data": "BAUG", "effect": "scroll-in", "align": "right"},
        {"clock": "HH:MM", "effect": "blink", "period": 0.25, "days": ["sat", "sun"],
         "from": "22:00", "to": "06:30", "until": "2025-01-31T23:59"}
    ]})");
    // An assertion that ends the test, since the lines below look inside the loaded show and a
    // refusal has no items to look at.
    ASSERT_TRUE(loaded) << loaded.Message();
    const auto& items = loaded->items;
    // Also ends the test on failure: the indexes 0 to 3 below would otherwise reach past the end
    // of a shorter list.
    ASSERT_EQ(items.size(), 4u);

    // Я is 0xDF in Windows-1251, and its glyph is expected one place lower, at index 222. With the
    // table filled as in the constructor, that glyph is six columns of the value 222.
    EXPECT_EQ(items[0].image, ColumnImage(6, 0xDF - 1));
    EXPECT_EQ(items[0].align, Align::Center);
    EXPECT_EQ(items[0].duration, std::chrono::seconds(3));
    EXPECT_EQ(items[1].image, (ColumnImage{1, 2, 3}));
    EXPECT_EQ(items[1].effect, Effect::Scroll);
    EXPECT_EQ(items[1].speed, 2);
    EXPECT_EQ(items[1].repeat, 3);
    // "BAUG" is base64 for the bytes 4, 5, 6, one column each. The values differ from those of
    // logo.tvk, so the two sources cannot be taken for each other.
    EXPECT_EQ(items[2].image, (ColumnImage{4, 5, 6}));
    EXPECT_EQ(items[2].effect, Effect::ScrollIn);
    EXPECT_EQ(items[3].clockFormat, "HH:MM");
    EXPECT_EQ(items[3].period, std::chrono::milliseconds(250));
    // A mask with one bit a day: the two days named set bits 0 and 6, the two ends of a seven-bit
    // week, and the five between stay clear.
    EXPECT_EQ(items[3].when.days, 0b1000001u);
    // Times of day are kept as minutes after midnight: 22:00 is 1320 and 06:30 is 390. The start
    // is later than the end here, so a span that runs over midnight has to load as it stands,
    // without being swapped or refused.
    EXPECT_EQ(items[3].when.fromMinute, 22 * 60);
    EXPECT_EQ(items[3].when.toMinute, 6 * 60 + 30);
    // The show gives no seconds for "until", and they become 0.
    EXPECT_EQ(items[3].when.until, (tvk::show::CivilTime{2025, 1, 31, 23, 59, 0}));
}

// Besides the plain values this pins which effects go with which transition. A "scroll-in" item
// may still have an "out", though "in" is refused for it among the refusals below, and a "blink"
// item may have both. The times 0.25 and 10 are the two ends of the range allowed.
TEST_F(ShowFolder, ReadsTransitionsAndGivesEachItemASeedOfItsOwn) {
    const auto loaded = Load(R"({"items": [
        {"text": "A", "in": "scroll-up-left", "out": "close-cursor", "in-seconds": 0.25,
         "out-seconds": 10, "invert": true},
        {"data": "BAUG", "effect": "scroll-in", "out": "none", "invert": false},
        {"clock": "HH", "effect": "blink", "in": "fade", "out": "print"},
        {"text": "A"}
    ]})");
    ASSERT_TRUE(loaded) << loaded.Message();
    const auto& items = loaded->items;
    using tvk::show::Transition;
    EXPECT_EQ(items[0].in, Transition::ScrollUpLeft);
    EXPECT_EQ(items[0].out, Transition::CloseCursor);
    EXPECT_EQ(items[0].inTime, std::chrono::milliseconds(250));
    EXPECT_EQ(items[0].outTime, std::chrono::seconds(10));
    EXPECT_TRUE(items[0].invert);
    EXPECT_EQ(items[1].out, Transition::None);
    EXPECT_FALSE(items[1].invert);
    EXPECT_EQ(items[2].in, Transition::Fade);
    EXPECT_EQ(items[2].out, Transition::Print);
    // What an item without them does: appear at once, stand until the next one.
    EXPECT_EQ(items[3].in, Transition::Print);
    // The defaults are not alike: "print" for coming in, "none" for going out. "none" cannot be
    // given for "in" at all, which the NoneComingIn case below checks.
    EXPECT_EQ(items[3].out, Transition::None);
    EXPECT_EQ(items[3].inTime, std::chrono::seconds(1));
    EXPECT_EQ(items[3].outTime, std::chrono::seconds(1));
    EXPECT_FALSE(items[3].invert);
    // A set drops duplicates, so it is as large as the list only if no two items share a seed. The
    // first and the last item both have the text "A", so equal text must not lead to equal seeds.
    std::set<std::uint32_t> seeds;
    for (const auto& item : items) seeds.insert(item.seed);
    EXPECT_EQ(seeds.size(), items.size());
}

// The working directory is the folder above "shows", and other.tvk lies in "shows" alone. A loader
// that looked only in the working directory would refuse this show.
TEST_F(ShowFolder, AFontIsLookedForInTheShowsFolderFirst) {
    std::filesystem::create_directory(dir / "shows");
    tvk::GlyphTable other{};
    // With all bytes alike, whichever glyph "A" maps to comes out as six columns of 0x55, so the
    // check needs no knowledge of the mapping from letters to glyphs.
    other.fill(0x55);
    dir.Write("shows/other.tvk", {reinterpret_cast<const char*>(other.data()), other.size()});
    dir.Write("shows/show.json", R"({"font": "other.tvk", "items": [{"text": "A"}]})");

    // Load would write the show into the outer folder, next to the default table, so the file is
    // loaded by its path instead.
    const auto loaded = LoadShowFile(dir / "shows" / "show.json");
    ASSERT_TRUE(loaded) << loaded.Message();
    EXPECT_EQ(loaded->items[0].image, ColumnImage(6, 0x55));
}

// One show that must be refused. The name becomes part of the test's name, so it has to be unique
// and made of letters and digits. The message may be just a part of the full one: it is searched
// for, not compared whole.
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
     "item 1: \"seconds\": must be a number of seconds from 0.05 to 86400 (found 0)"},
    {"BadDay", R"({"items": [{"text": "A", "days": ["mon", "someday"]}]})", ShowError::Invalid,
     "item 1: \"days\": \"someday\" is not one of"},
    {"BadFrom", R"({"items": [{"text": "A", "from": "25:00"}]})", ShowError::Invalid,
     "item 1: \"from\": must be a time of day as HH:MM"},
    {"BadUntil", R"({"items": [{"text": "A", "until": "tomorrow"}]})", ShowError::Invalid,
     "item 1: \"until\": must be a date and time"},
    // Numbers in range, not only of the right kind. A period or a duration that rounds to no
    // time at all would have the engine divide by zero.
    {"PeriodTooShort", R"({"items": [{"text": "A", "effect": "blink", "period": 1e-10}]})",
     ShowError::Invalid,
     "show.json: item 1: \"period\": must be a number of seconds from 0.05 to 86400 (found "
     "1e-10)"},
    {"PeriodJustTooShort", R"({"items": [{"text": "A", "period": 0.049}]})", ShowError::Invalid,
     "item 1: \"period\": must be a number of seconds from 0.05 to 86400"},
    {"PeriodOverADay", R"({"items": [{"text": "A", "period": 86401}]})", ShowError::Invalid,
     "item 1: \"period\": must be a number of seconds from 0.05 to 86400 (found 86401)"},
    {"SecondsTooShort", R"({"items": [{"text": "A", "seconds": 1e-300}]})", ShowError::Invalid,
     "item 1: \"seconds\": must be a number of seconds from 0.05 to 86400 (found 1e-300)"},
    {"SecondsNegative", R"({"items": [{"text": "A", "seconds": -5}]})", ShowError::Invalid,
     "item 1: \"seconds\": must be a number of seconds from 0.05 to 86400 (found -5)"},
    {"SecondsOverADay", R"({"items": [{"text": "A", "seconds": 86400.5}]})", ShowError::Invalid,
     "item 1: \"seconds\": must be a number of seconds from 0.05 to 86400 (found 86400.5)"},
    {"SecondsAsText", R"({"items": [{"text": "A", "seconds": "5"}]})", ShowError::Invalid,
     "item 1: \"seconds\": must be a number of seconds from 0.05 to 86400"},
    {"RepeatZero", R"({"items": [{"text": "A", "repeat": 0}]})", ShowError::Invalid,
     "item 1: \"repeat\": must be from 1 to 1000000 (found 0)"},
    {"RepeatTooMany", R"({"items": [{"text": "A", "repeat": 1000001}]})", ShowError::Invalid,
     "item 1: \"repeat\": must be from 1 to 1000000 (found 1000001)"},
    {"SpeedBeyondInt64", R"({"items": [{"text": "A", "speed": 18446744073709551615}]})",
     ShowError::Invalid, "item 1: \"speed\": must be from 1 to 10 (found 18446744073709551615)"},
    {"SpeedNegative", R"({"items": [{"text": "A", "speed": -1}]})", ShowError::Invalid,
     "item 1: \"speed\": must be from 1 to 10 (found -1)"},
    {"UntilThirtyFirstOfFebruary", R"({"items": [{"text": "A", "until": "2025-02-31T00:00"}]})",
     ShowError::Invalid, "item 1: \"until\": must be a date and time that exists"},
    {"UntilLeapDayOfACommonYear", R"({"items": [{"text": "A", "until": "2023-02-29T12:00"}]})",
     ShowError::Invalid, "item 1: \"until\": must be a date and time that exists"},
    {"UntilLeapDayOf1900", R"({"items": [{"text": "A", "until": "1900-02-29 12:00"}]})",
     ShowError::Invalid, "item 1: \"until\": must be a date and time that exists"},
    {"UntilThirtyFirstOfApril", R"({"items": [{"text": "A", "until": "2025-04-31T08:00:00"}]})",
     ShowError::Invalid, "item 1: \"until\": must be a date and time that exists"},
    // JSON that no show needs: refused with its place before anything is built from it.
    {"NumberBeyondADouble", R"({"items": [{"text": "A", "speed": 1e309}]})", ShowError::NotJson,
     // The place is where the reader stopped: just after the number.
     "show.json: not valid JSON at line 1, column 40: number overflow parsing '1e309'"},
    {"ItemsNestedFiftyThousandDeep",
     "{\"items\":" + std::string(50'000, '[') + std::string(50'000, ']') + "}", ShowError::NotJson,
     "show.json: not valid JSON at line 1, column 41: nested deeper than 32"},
    {"DaysNestedAHundredThousandDeep",
     "{\"items\": [\n {\"text\": \"A\", \"days\": " + std::string(100'000, '[') +
         std::string(100'000, ']') + "}]}",
     ShowError::NotJson, "show.json: not valid JSON at line 2, column 53: nested deeper than 32"},
    {"TextNotUtf8", "{\"items\": [{\"text\": \"A\xFF\xFE\"}]}", ShowError::NotJson,
     "show.json: not valid JSON at line 1, column 23: syntax error"},
    {"KeyNotUtf8", "{\"items\": [{\"\xC0\xAFtext\": \"A\"}]}", ShowError::NotJson,
     "show.json: not valid JSON at line 1, column"},
    // What a refusal quotes of the show is short, one line and valid UTF-8.
    {"LongUnknownField", R"({"items": [{"text": "A", ")" + std::string(100'000, 'k') + R"(": 1}]})",
     ShowError::Invalid,
     "item 1: \"kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\u2026\": unknown field"},
    {"LongUnknownEffect",
     R"({"items": [{"text": "A", "effect": ")" + std::string(100'000, 'e') + R"("}]})",
     ShowError::Invalid, "item 1: \"effect\": unknown value \"eeeeeeeeee"},
    {"UnknownEffectWithALineBreak", R"({"items": [{"text": "A", "effect": "blink\nnow"}]})",
     ShowError::Invalid, "item 1: \"effect\": unknown value \"blink?now\""},
    {"LongDay", R"({"items": [{"text": "A", "days": [")" + std::string(100'000, 'd') + R"("]}]})",
     ShowError::Invalid, "item 1: \"days\": \"dddddddddd"},
    {"DayAsAList", R"({"items": [{"text": "A", "days": [[1, 2, 3]]}]})", ShowError::Invalid,
     "item 1: \"days\": a list is not one of"},
    {"LongNumber", R"({"items": [{"text": "A", "speed": 1)" + std::string(100'000, '0') + "}]}",
     ShowError::NotJson,
     "show.json: not valid JSON at line 1, column 100036: number overflow parsing "
     "'1000000000000000000000000000000000000000...'"},
    {"LongTokenBeforeAnError", R"({"items": [{"text": ")" + std::string(100'000, 'x') + "\x01\"}]}",
     ShowError::NotJson, "show.json: not valid JSON at line 1, column 100022: syntax error"},
    {"LongMissingPicture",
     R"({"items": [{"picture": ")" + std::string(100'000, 'p') + R"(.tvk"}]})",
     ShowError::MissingFile, "item 1: \"picture\": cannot read ppppp"},
    {"MissingItemFont", R"({"items": [{"text": "A", "font": "gone.bdf"}]})", ShowError::MissingFile,
     "show.json: item 1: \"font\": gone.bdf: cannot open the font"},
    {"MissingShowFont", R"({"font": "gone.tvk", "items": []})", ShowError::MissingFile,
     "show.json: \"font\": gone.tvk: cannot open the glyph table"},
    {"FontOnAPicture", R"({"items": [{"picture": "logo.tvk", "font": "x.bdf"}]})",
     ShowError::Invalid, "item 1: \"font\": only text and clock items use a font"},
    {"UnknownTransition", R"({"items": [{"text": "A"}, {"text": "B", "in": "zoom"}]})",
     ShowError::Invalid, "show.json: item 2: \"in\": unknown transition \"zoom\""},
    {"TransitionNotAString", R"({"items": [{"text": "A", "out": 3}]})", ShowError::Invalid,
     "show.json: item 1: \"out\": must be a string"},
    {"NoneComingIn", R"({"items": [{"text": "A", "in": "none"}]})", ShowError::Invalid,
     "show.json: item 1: \"in\": \"none\" is for \"out\" only"},
    {"InOnAScroll", R"({"items": [{"text": "A", "effect": "scroll", "in": "wipe"}]})",
     ShowError::Invalid,
     "show.json: item 1: \"in\": a \"scroll\" item comes onto the board by running"},
    {"OutOnAScroll", R"({"items": [{"text": "A", "effect": "scroll", "out": "fade"}]})",
     ShowError::Invalid,
     "show.json: item 1: \"out\": a \"scroll\" item goes off the board by running"},
    {"InSecondsOnAScroll", R"({"items": [{"text": "A", "effect": "scroll", "in-seconds": 2}]})",
     ShowError::Invalid, "show.json: item 1: \"in-seconds\": a \"scroll\" item comes onto"},
    {"InOnAScrollIn", R"({"items": [{"text": "A", "effect": "scroll-in", "in": "open"}]})",
     ShowError::Invalid,
     "show.json: item 1: \"in\": a \"scroll-in\" item comes onto the board by running"},
    {"InSecondsTooShort", R"({"items": [{"text": "A", "in": "wipe", "in-seconds": 0.2}]})",
     ShowError::Invalid,
     "show.json: item 1: \"in-seconds\": must be a number of seconds from 0.25 to 10 (found "
     "0.2)"},
    {"OutSecondsTooLong", R"({"items": [{"text": "A", "out": "wipe", "out-seconds": 10.5}]})",
     ShowError::Invalid,
     "show.json: item 1: \"out-seconds\": must be a number of seconds from 0.25 to 10 (found "
     "10.5)"},
    {"OutSecondsNotANumber", R"({"items": [{"text": "A", "out-seconds": "2"}]})",
     ShowError::Invalid,
     "show.json: item 1: \"out-seconds\": must be a number of seconds from 0.25 to 10"},
    {"InvertNotABoolean", R"({"items": [{"text": "A", "invert": 1}]})", ShowError::Invalid,
     "show.json: item 1: \"invert\": must be true or false"},
};

// ShowFolder is already a testing::Test, so only the parameter interface is added.
// testing::TestWithParam would bring in a second Test base and make the fixture ambiguous.
class RefusedShow : public ShowFolder, public testing::WithParamInterface<Refusal> {};

// Runs once for each entry of Refusals. After the kind and the text it checks rules that hold for
// any refusal, so a new entry is covered by them without more code.
TEST_P(RefusedShow, NamesThePlace) {
    const Refusal& c = GetParam();
    const auto loaded = Load(c.json);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.ErrorKind(), c.error);
    // A search, because many entries leave out the file name at the start or stop before a long
    // tail. The output on failure is cut to 500 bytes, so that a message that quoted a
    // 100,000-character value would not flood the log.
    EXPECT_NE(loaded.Message().find(c.message), std::string::npos)
        << loaded.Message().substr(0, 500);
    // A message fit for a log line, whatever the show held.
    EXPECT_TRUE(tvk::IsValidUtf8(loaded.Message()));
    // The bound is in bytes, not characters. Several shows above hold strings of 100,000
    // characters, so a message that quoted one of them whole would fail here.
    EXPECT_LT(loaded.Message().size(), 300u) << loaded.Message().substr(0, 500);
    EXPECT_EQ(loaded.Message().find('\n'), std::string::npos) << loaded.Message().substr(0, 500);
    // The place given apart agrees with the place the message names.
    if (loaded.Error().item > 0) {
        // Items are counted from 1, and 0 means that the refusal concerns the show itself. The
        // colons on both sides keep item 1 from being found in "item 12".
        EXPECT_NE(loaded.Message().find(": item " + std::to_string(loaded.Error().item) + ": "),
                  std::string::npos);
    } else {
        // The other direction: with no item in the error, the message must not name one either.
        EXPECT_EQ(loaded.Message().find(": item "), std::string::npos) << loaded.Message();
    }
    // The field is empty where no single field is to blame, as for broken JSON or an item with no
    // source. Otherwise the message has to quote it exactly as the error gives it, shortened or
    // not.
    if (!loaded.Error().field.empty()) {
        EXPECT_NE(loaded.Message().find("\"" + loaded.Error().field + "\": "), std::string::npos)
            << loaded.Error().field;
    }
}

// Takes the test names from the table, so a failure is reported as NamesThePlace/SpeedZero rather
// than by a bare index that shifts when entries are added.
INSTANTIATE_TEST_SUITE_P(Shows, RefusedShow, testing::ValuesIn(Refusals),
                         [](const auto& info) { return std::string(info.param.name); });

// Where a refusal must point: the item counted from 1, or 0 for the show itself, and the field, or
// an empty string if the show or the item as a whole is refused.
struct Place {
    const char* name;
    std::string json;
    std::size_t item;
    std::string field;
};

// Most of the item cases put the fault behind one or two good items, so that a count starting from
// 0, or one stuck at the first item, gives a wrong place. MissingShowFont has a good item as well,
// yet its place is the show's own "font" with item 0. In the last case a name of 100 letters is
// cut to 40 and an ellipsis.
const Place Places[] = {
    {"NotJson", "[1, 2", 0, ""},
    {"NotAnObject", "[]", 0, ""},
    {"NoItems", "{}", 0, "items"},
    {"UnknownShowField", R"({"items": [], "colour": 1})", 0, "colour"},
    {"MissingShowFont", R"({"font": "gone.tvk", "items": [{"text": "A"}]})", 0, "font"},
    {"SpeedInItemTwo", R"({"items": [{"text": "A"}, {"text": "B", "speed": 11}]})", 2, "speed"},
    {"ItemThreeNotAnObject", R"({"items": [{"text": "A"}, {"text": "B"}, 5]})", 3, ""},
    {"NoSourceInItemTwo", R"({"items": [{"text": "A"}, {"seconds": 2}]})", 2, ""},
    {"UnknownItemField", R"({"items": [{"text": "A", "sekonds": 2}]})", 1, "sekonds"},
    {"DayInItemTwo", R"({"items": [{"text": "A"}, {"text": "B", "days": ["someday"]}]})", 2,
     "days"},
    {"MissingPicture", R"({"items": [{"text": "A"}, {"picture": "gone.tvk"}]})", 2, "picture"},
    {"MissingItemFont", R"({"items": [{"clock": "HH", "font": "gone.bdf"}]})", 1, "font"},
    {"TransitionInItemThree",
     R"({"items": [{"text": "A"}, {"text": "B"}, {"text": "C", "out": "spin"}]})", 3, "out"},
    {"OutSecondsInItemTwo", R"({"items": [{"text": "A"}, {"text": "B", "out-seconds": 0}]})", 2,
     "out-seconds"},
    {"InOnAScrollInItemTwo",
     R"({"items": [{"text": "A"}, {"text": "B", "effect": "scroll", "in": "wipe"}]})", 2, "in"},
    // A field name is given as far as the message quotes it.
    {"LongUnknownField", R"({"items": [{"text": "A", ")" + std::string(100, 'k') + R"(": 1}]})", 1,
     std::string(40, 'k') + "\u2026"},
};

class RefusedShowPlace : public ShowFolder, public testing::WithParamInterface<Place> {};

// NamesThePlace only checks that the error and its message agree, which they also would if both
// were wrong. Here the place is compared with the one expected.
TEST_P(RefusedShowPlace, GivesTheItemAndTheField) {
    const Place& c = GetParam();
    const auto loaded = Load(c.json);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.Error().item, c.item) << loaded.Message();
    EXPECT_EQ(loaded.Error().field, c.field) << loaded.Message();
}

INSTANTIATE_TEST_SUITE_P(Shows, RefusedShowPlace, testing::ValuesIn(Places),
                         [](const auto& info) { return std::string(info.param.name); });

// The height is 7 rows above the baseline and 2 below, 9 in all, one more than the board has. The
// font holds no glyphs, so the refusal has to come from its stated size and not from drawing a
// letter. The kind is BadFont, since the file itself can be read.
TEST_F(ShowFolder, RefusesAFontTallerThanTheBoard) {
    std::string font =
        "STARTFONT 2.1\nFONT tall\nSIZE 9 75 75\nFONTBOUNDINGBOX 5 9 0 -2\nSTARTPROPERTIES 2\n"
        "FONT_ASCENT 7\nFONT_DESCENT 2\nENDPROPERTIES\nCHARS 0\nENDFONT\n";
    dir.Write("tall.bdf", font);
    const auto loaded = Load(R"({"items": [{"clock": "HH", "font": "tall.bdf"}]})");
    EXPECT_EQ(loaded.ErrorKind(), ShowError::BadFont);
    EXPECT_EQ(loaded.Message(),
              "show.json: item 1: \"font\": tall.bdf: the font is 9 pixels high; the board has "
              "8 rows");
}

// No font is named, so there is no "font" field to blame. The message names the field that needed
// the table, here "text".
TEST_F(ShowFolder, RefusesTextWithoutTheGlyphTable) {
    std::filesystem::remove(dir / tvk::GlyphTableFileName);
    const auto loaded = Load(R"({"items": [{"text": "A"}]})");
    EXPECT_EQ(loaded.ErrorKind(), ShowError::MissingFile);
    EXPECT_EQ(loaded.Message(),
              "show.json: item 1: \"text\": chartable.tvk: cannot open the glyph table");
}

// A picture file has one byte a column, so the two files are one column over the limit and exactly
// at it. Loading the second shows that the limit itself is still allowed.
TEST_F(ShowFolder, RefusesPicturesWiderThanAMillionColumns) {
    dir.Write("wide.tvk", std::string(1'000'001, '\x01'));
    dir.Write("widest.tvk", std::string(1'000'000, '\x01'));
    EXPECT_TRUE(Load(R"({"items": [{"picture": "widest.tvk"}]})"));
    const auto loaded = Load(R"({"items": [{"picture": "wide.tvk"}]})");
    EXPECT_EQ(loaded.ErrorKind(), ShowError::Invalid);
    EXPECT_NE(loaded.Message().find("at most 1000000 columns"), std::string::npos);
}

// The counterpart to the range refusals: the lowest and highest values allowed must load. Of the
// leap days, 2024 is a plain leap year and 2000 is one because it divides by 400, while 1900 is
// refused above. The "until" values also cover both separators, "T" and a space, with and without
// seconds.
TEST_F(ShowFolder, TakesTheEndsOfEveryRange) {
    const auto loaded = Load(R"({"items": [
        {"text": "A", "seconds": 0.05, "period": 0.05, "speed": 10, "repeat": 1000000,
         "until": "2024-02-29T23:59:59"},
        {"text": "A", "seconds": 86400, "period": 86400, "speed": 1, "repeat": 1,
         "until": "2000-02-29 00:00"},
        {"text": "A", "until": "2025-04-30T00:00"}
    ]})");
    ASSERT_TRUE(loaded) << loaded.Message();
    const auto& items = loaded->items;
    // 0.05 s has to come out as exactly 50 ms. The refusals above hold the other side of this
    // edge: 0.049 is too short.
    EXPECT_EQ(items[0].duration, std::chrono::milliseconds(50));
    EXPECT_EQ(items[0].period, std::chrono::milliseconds(50));
    EXPECT_EQ(items[0].repeat, 1'000'000);
    EXPECT_EQ(items[0].when.until, (tvk::show::CivilTime{2024, 2, 29, 23, 59, 59}));
    EXPECT_EQ(items[1].duration, std::chrono::hours(24));
    EXPECT_EQ(items[1].period, std::chrono::hours(24));
    EXPECT_EQ(items[1].when.until, (tvk::show::CivilTime{2000, 2, 29, 0, 0, 0}));
}

// The example shows under tests/data/shows (also the show fuzzer's seeds) all load.
TEST_F(ShowFolder, TheExampleShowsLoad) {
    // Counted because a loop over an empty folder checks nothing and would pass.
    int shows = 0;
    // Takes each entry directly in the folder, whatever its name, so anything added there has to
    // be a show that loads and has at least one item.
    for (const auto& entry : std::filesystem::directory_iterator(TVK_TEST_DATA_DIR "/shows")) {
        const auto loaded = LoadShowFile(entry.path());
        EXPECT_TRUE(loaded) << loaded.Message();
        EXPECT_FALSE(loaded->items.empty()) << entry.path();
        ++shows;
    }
    EXPECT_GE(shows, 3);
}

// A table file of a given length, and the way by which the show comes to use it. The two ways are
// refused with different places in the message.
struct TableSizeCase {
    const char* name;
    std::size_t bytes;
    bool named;  // given as the show's "font", else the default chartable.tvk
};

class GlyphTableSize : public ShowFolder, public testing::WithParamInterface<TableSizeCase> {};

// A glyph table is taken only whole: a cut-short file, or something else named by mistake, is
// refused rather than drawn with as far as it goes.
TEST_P(GlyphTableSize, OnlyAWholeTableIsTaken) {
    const TableSizeCase& c = GetParam();
    // The content is the same byte throughout, so the cases differ in length alone and a refusal
    // cannot be due to what the table holds.
    const std::string bytes(c.bytes, '\x11');
    // Without a named font this replaces the good table that the fixture wrote, so the default
    // name now leads to a file of the size under test.
    dir.Write(c.named ? "table.tvk" : tvk::GlyphTableFileName, bytes);
    const auto loaded = Load(c.named ? R"({"font": "table.tvk", "items": [{"text": "A"}]})"
                                     : R"({"items": [{"clock": "HH:MM"}]})");
    // The whole-size cases end here. What follows is for the wrong sizes only.
    if (c.bytes == tvk::GlyphTableBytes) {
        ASSERT_TRUE(loaded) << loaded.Message();
        return;
    }
    EXPECT_EQ(loaded.ErrorKind(), ShowError::BadFont);
    // A table named by the show is blamed on the show's "font", with no item. The default table is
    // blamed on the item that needed it, here by its "clock" field.
    const std::string place = c.named ? "show.json: \"font\": table.tvk: "
                                      : "show.json: item 1: \"clock\": chartable.tvk: ";
    EXPECT_EQ(loaded.Message(), place + "a glyph table is exactly 1536 bytes (this file has " +
                                    std::to_string(c.bytes) + ")");
}

// 1536 bytes are 256 glyphs of six columns. One byte less and one more test that the size must
// match exactly. An empty file is BadFont and not MissingFile, because it exists, and the large
// files must still have their full size given in the message.
INSTANTIATE_TEST_SUITE_P(Tables, GlyphTableSize,
                         testing::Values(TableSizeCase{"FontWhole", 1536, true},
                                         TableSizeCase{"FontOneShort", 1535, true},
                                         TableSizeCase{"FontOneLong", 1537, true},
                                         TableSizeCase{"FontEmpty", 0, true},
                                         TableSizeCase{"FontOfAMegabyte", 1'000'001, true},
                                         TableSizeCase{"DefaultWhole", 1536, false},
                                         TableSizeCase{"DefaultOneShort", 1535, false},
                                         TableSizeCase{"DefaultOfAMegabyte", 1'000'001, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The show file itself gives CannotRead. MissingFile is kept for files that a show refers to, such
// as a picture or a font.
TEST(ShowFile, AMissingShowFileIsSaidToBeUnreadable) {
    tvktest::TempDir dir;
    const auto loaded = LoadShowFile(dir / "none.json");
    EXPECT_EQ(loaded.ErrorKind(), ShowError::CannotRead);
    EXPECT_NE(loaded.Message().find("none.json"), std::string::npos);
}

// Only a regular file is read: a device such as /dev/zero would never end, and a FIFO that no
// program writes to would hold the open for ever.
TEST(ShowFile, WhatIsNoRegularFileIsRefusedAtOnce) {
    tvktest::TempDir dir;
    const auto fifo = dir / "fifo.json";
    // Assertions that end the test belong before the thread starts. Once it runs, an early return
    // would skip the join, and destroying a thread that is still joinable ends the whole program.
    // That is why the loop below uses EXPECT.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    std::filesystem::create_directory(dir / "folder.json");
    // Should the open wait after all, a writer comes after 5 s, so that the test ends, failing.
    // Once every path was tried the rescue is let go at once.
    std::mutex mutex;
    std::condition_variable tried;
    bool allTried = false;
    // wait_for gives true as soon as allTried is set, and the thread leaves without touching the
    // FIFO. It gives false only if 5 s pass first.
    std::thread rescue([&] {
        std::unique_lock lock(mutex);
        if (tried.wait_for(lock, std::chrono::seconds(5), [&] { return allTried; })) return;
        // Opening a FIFO for writing without waiting fails at once if nobody is reading, so the
        // rescue cannot get stuck itself. If the loader is held in its open, this lets it go on,
        // and the close then gives it the end of the file.
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) close(writer);
    });
    for (const std::filesystem::path& path :
         {fifo, std::filesystem::path("/dev/zero"), dir / "folder.json"}) {
        const auto start = std::chrono::steady_clock::now();
        const auto loaded = LoadShowFile(path);
        // The bound lies well under the 5 s of the rescue, so a load that got free only through
        // the rescue still fails here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << path;
        EXPECT_EQ(loaded.ErrorKind(), ShowError::CannotRead) << path;
        EXPECT_EQ(loaded.Message(),
                  path.string() +
                      ": cannot read the show file: not a regular file (a folder, a "
                      "device or a FIFO)");
    }
    {
        // Set under the lock, so the change cannot fall between the rescue's look at the flag and
        // its going to sleep. The notification would then be missed and the test would sit out the
        // 5 s.
        std::lock_guard lock(mutex);
        allTried = true;
    }
    tried.notify_all();
    // The thread uses the mutex, the flag and the path by reference, so it has to end before they
    // go out of scope.
    rescue.join();
}

// Both files hold the same valid show and differ by one byte of padding: one is exactly
// MaxShowBytes long, the other one byte longer. JSON allows white space after the value, so size
// is the only ground for a refusal. The message gives the full path here, unlike refusals of what
// a show holds, which give the file name alone.
TEST(ShowFile, AShowOfAtMost8MiBIsRead) {
    tvktest::TempDir dir;
    // White space fills the rest, as a show with large inline pictures would.
    const std::string show = R"({"items": [{"data": "AQ=="}]})";
    const auto whole =
        dir.Write("whole.json", show + std::string(tvk::show::MaxShowBytes - show.size(), ' '));
    const auto over =
        dir.Write("over.json", show + std::string(tvk::show::MaxShowBytes + 1 - show.size(), ' '));
    EXPECT_TRUE(LoadShowFile(whole)) << LoadShowFile(whole).Message();
    const auto loaded = LoadShowFile(over);
    EXPECT_EQ(loaded.ErrorKind(), ShowError::CannotRead);
    EXPECT_EQ(loaded.Message(), over.string() + ": cannot read the show file: larger than 8 MiB");
}

}  // namespace
