// GET /api/font gives the console the agent's font: every character the font has, as the
// columns the agent sets it in, so that the page's text stamp (the glyphs one after another)
// is the agent's own text; characters the font lacks are left out, for the page to set as "?".

#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "tvk/fonts.h"
#include "tvk/typeset.h"
#include "tvkagent/console_font.h"
#include "tvktest/temp_dir.h"

namespace {

using Json = nlohmann::json;

// `text` (UTF-8) set as the page sets it: each character's glyph from the answer, one after
// another, the "?" glyph for any the answer lacks.
tvk::ColumnImage SetAsThePageDoes(const Json& answer, const std::u8string& text) {
    const Json& glyphs = answer.at("glyphs");
    tvk::ColumnImage image;
    const std::string bytes(text.begin(), text.end());
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(bytes[at]);
        if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        const std::string character = bytes.substr(at, length);
        at += length;
        const auto glyph = glyphs.find(character);
        const std::string hex =
            glyph != glyphs.end() ? glyph->get<std::string>() : glyphs.value("?", std::string());
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            image.push_back(static_cast<tvk::ColumnByte>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        }
    }
    return image;
}

TEST(ConsoleFont, ThePagesTextIsTheAgentsInEitherKindOfFont) {
    const tvk::FontLoad table = tvk::LoadTypeface(TVK_FONTS_DIR "/chartable.tvk");
    const tvk::FontLoad tiny =
        tvk::TypefaceFromBdfText(tvktest::TempDir::Read(TVK_TEST_DATA_DIR "/tiny.bdf"));
    ASSERT_TRUE(table) << table.Message();
    ASSERT_TRUE(tiny) << tiny.Message();
    const struct {
        const char* what;
        const tvk::Typeface& face;
        std::u8string text;  // with characters the font lacks
        std::size_t glyphs;  // how many characters the answer has
    } cases[] = {
        {"the glyph table", **table, u8"Ag Жё№€ ☃", 0x100 - 0x20},
        {"a proportional BDF font", **tiny, u8"AgЖ Ы", 3},
    };
    for (const auto& font : cases) {
        SCOPED_TRACE(font.what);
        const Json answer = Json::parse(tvk::agent::ConsoleFontJson(font.face));
        EXPECT_EQ(answer.at("rows"), 8);
        EXPECT_EQ(answer.at("glyphs").size(), font.glyphs);
        const std::string text(font.text.begin(), font.text.end());
        EXPECT_EQ(SetAsThePageDoes(answer, font.text), tvk::Typeset(font.face, text).columns);
    }
}

TEST(ConsoleFont, ACharacterTheFontLacksIsLeftOut) {
    const tvk::FontLoad tiny =
        tvk::TypefaceFromBdfText(tvktest::TempDir::Read(TVK_TEST_DATA_DIR "/tiny.bdf"));
    ASSERT_TRUE(tiny) << tiny.Message();
    const Json glyphs = Json::parse(tvk::agent::ConsoleFontJson(**tiny)).at("glyphs");
    EXPECT_TRUE(glyphs.contains("Ж"));
    EXPECT_FALSE(glyphs.contains("?")) << "the font has no \"?\": a lacking character is nothing";
    EXPECT_FALSE(glyphs.contains("B"));
    EXPECT_FALSE(glyphs.contains(" "));
}

}  // namespace
