// Shows over a canvas of boards side by side: each board shows its 180-column slice of one
// frame over the whole canvas, and the running line, alignment, zones and transitions reckon
// with the canvas, not with a board.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "show_test_support.h"
#include "tvkshow/canvas.h"
#include "tvkshow/engine.h"
#include "tvkshow/show_file.h"

namespace {

using tvk::ColumnByte;
using tvk::ColumnImage;
using tvk::FrameColumns;
using tvk::show::Align;
using tvk::show::BoardSlice;
using tvk::show::CanvasFrame;
using tvk::show::Effect;
using tvk::show::Item;
using tvk::show::Show;
using tvk::show::ShowEngine;
using tvk::show::TimePoint;
using tvktest::Picture;
using tvktest::PictureItem;

constexpr std::size_t Boards = 3;
constexpr std::size_t Wide = Boards * FrameColumns;

TimePoint Start() {
    return tvktest::At(2026, 3, 2, 12);
}

ShowEngine EngineOf(std::vector<Item> items, std::size_t columns = Wide) {
    Show show;
    show.items = std::move(items);
    show.canvasColumns = columns;
    return ShowEngine(std::move(show), tvktest::UtcTime);
}

// The canvas frames of `count` frames, one line frame time apart.
std::vector<CanvasFrame> Frames(ShowEngine& engine, int count) {
    std::vector<CanvasFrame> frames;
    for (int i = 0; i < count; ++i) {
        frames.push_back(engine.NextCanvas(Start() + i * tvk::show::LineFrameTime));
    }
    return frames;
}

// The running line at speed s over a canvas W wide is the cut [s·t, s·t + W) of the line (W dark
// columns, then the picture) at frame t, so that from one frame to the next every column moves
// s columns left: board k's column c at frame t + 1 is board k's column c + s at frame t while
// c + s < 180, and board k + 1's column c + s - 180 otherwise. The picture's columns count
// 1, 2, 3, ..., so a column out of place shows.
class RunningLineOverTheCanvas : public testing::TestWithParam<int> {};

TEST_P(RunningLineOverTheCanvas, FlowsFromEachBoardOntoItsLeftNeighbour) {
    const int speed = GetParam();
    const ColumnImage picture = Picture(400);
    Item item = PictureItem(picture, Effect::Scroll);
    item.speed = speed;
    ShowEngine engine = EngineOf({item});
    const int lineLength = static_cast<int>(Wide + picture.size());
    const int cuts = (lineLength + speed - 1) / speed;  // the last one past the picture's end
    const std::vector<CanvasFrame> frames = Frames(engine, cuts);

    for (std::size_t t = 0; t < frames.size(); ++t) {
        ASSERT_EQ(frames[t].size(), Wide);
        for (std::size_t x = 0; x < Wide; ++x) {
            const std::size_t along = t * static_cast<std::size_t>(speed) + x;
            const ColumnByte expected = along >= Wide && along - Wide < picture.size()
                                            ? picture[along - Wide]
                                            : ColumnByte{0};
            ASSERT_EQ(frames[t][x], expected) << "frame " << t << ", canvas column " << x;
        }
    }
    const auto s = static_cast<std::size_t>(speed);
    for (std::size_t t = 0; t + 1 < frames.size(); ++t) {
        for (std::size_t k = 0; k < Boards; ++k) {
            const auto now = BoardSlice(frames[t + 1], k);
            for (std::size_t c = 0; c < FrameColumns; ++c) {
                if (c + s >= FrameColumns && k + 1 == Boards) break;  // enters at the right edge
                const auto before = c + s < FrameColumns
                                        ? BoardSlice(frames[t], k)[c + s]
                                        : BoardSlice(frames[t], k + 1)[c + s - FrameColumns];
                ASSERT_EQ(now[c], before)
                    << "frame " << t + 1 << ", board " << k << ", column " << c;
            }
        }
    }
    // Once through, the line starts again dark.
    EXPECT_EQ(engine.NextCanvas(Start() + cuts * tvk::show::LineFrameTime), CanvasFrame(Wide));
}

INSTANTIATE_TEST_SUITE_P(Speeds, RunningLineOverTheCanvas, testing::Values(1, 3, 7, 10));

struct Placing {
    const char* name;
    Align align;
    std::size_t width;
    std::size_t column;  // of the canvas, where the picture's first column stands
};

class AlignedOverTheCanvas : public testing::TestWithParam<Placing> {};

TEST_P(AlignedOverTheCanvas, StandsWhereTheCanvasPutsIt) {
    const Placing& c = GetParam();
    ShowEngine engine = EngineOf({PictureItem(Picture(c.width), Effect::Static, c.align)});
    EXPECT_EQ(engine.NextCanvas(Start()),
              tvk::show::PlaceOver(Picture(c.width), static_cast<int>(c.column), Wide));
}

INSTANTIATE_TEST_SUITE_P(Places, AlignedOverTheCanvas,
                         testing::Values(Placing{"CenterOnTheMiddleBoard", Align::Center, 10, 265},
                                         Placing{"RightOnTheLastBoard", Align::Right, 10, 530},
                                         Placing{"CenterAcrossBothSeams", Align::Center, 400, 70},
                                         Placing{"LeftOnTheFirstBoard", Align::Left, 10, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasZones, PlayInCanvasColumnsAcrossASeam) {
    Show show;
    show.canvasColumns = Wide;
    show.zones = {{170, 369, {PictureItem(Picture(20), Effect::Static, Align::Right)}},
                  {400, 539, {PictureItem(Picture(5), Effect::Static, Align::Left)}}};
    ShowEngine engine(std::move(show), tvktest::UtcTime);
    CanvasFrame expected(Wide);
    const ColumnImage right = Picture(20), left = Picture(5);
    std::copy(right.begin(), right.end(), expected.begin() + 350);
    std::copy(left.begin(), left.end(), expected.begin() + 400);
    EXPECT_EQ(engine.NextCanvas(Start()), expected);
}

// A wipe over the canvas uncovers the picture's place from its left across the seams: halfway,
// the place's left half shows and its right half is dark.
TEST(CanvasTransitions, WipeCrossesTheSeams) {
    Item item = PictureItem(ColumnImage(360, 0xFF), Effect::Static, Align::Center);
    item.in = tvk::show::Transition::Wipe;
    item.inTime = 10 * tvk::show::LineFrameTime;
    ShowEngine engine = EngineOf({item});
    const std::vector<CanvasFrame> frames = Frames(engine, 12);
    CanvasFrame half(Wide);
    std::fill(half.begin() + 90, half.begin() + 270, ColumnByte{0xFF});
    EXPECT_EQ(frames[4], half);
    CanvasFrame whole(Wide);
    std::fill(whole.begin() + 90, whole.begin() + 450, ColumnByte{0xFF});
    EXPECT_EQ(frames[11], whole);
}

// An alert for the whole board takes the whole canvas.
TEST(CanvasAlerts, AWholeBoardAlertIsPlacedOverTheCanvas) {
    ShowEngine engine = EngineOf({PictureItem(Picture(3), Effect::Static)});
    engine.PlayAlert(PictureItem(Picture(10), Effect::Static, Align::Center));
    EXPECT_EQ(engine.NextCanvas(Start()), tvk::show::PlaceOver(Picture(10), 265, Wide));
}

// A show without a canvas is one board: its canvas frame is its board frame.
TEST(OneBoard, ItsCanvasIsTheBoard) {
    Item item = PictureItem(Picture(50), Effect::Scroll);
    item.speed = 4;
    ShowEngine board = EngineOf({item}, FrameColumns);
    Show plain;
    plain.items = {item};
    ShowEngine unchanged(std::move(plain), tvktest::UtcTime);
    for (int i = 0; i < 80; ++i) {
        const TimePoint now = Start() + i * tvk::show::LineFrameTime;
        const tvk::DisplayFrame frame = unchanged.NextFrame(now);
        EXPECT_EQ(board.NextCanvas(now), tvk::show::CanvasOf(frame)) << "frame " << i;
    }
    EXPECT_EQ(unchanged.Columns(), FrameColumns);
}

struct CanvasField {
    const char* name;
    const char* canvas;
    std::optional<std::size_t> columns;  // none: refused
    const char* says;
    tvk::net::RefusalCode code;
};

class CanvasInTheShowFile : public testing::TestWithParam<CanvasField> {};

TEST_P(CanvasInTheShowFile, IsReadOrRefusedWithItsCode) {
    const CanvasField& c = GetParam();
    const std::string json = std::string(R"({"canvas": )") + c.canvas +
                             R"(, "zones": [{"columns": [0, 179], "items": [{"data": "/w=="}]}]})";
    const auto loaded = tvk::show::ParseShow(json, "wall.json");
    if (c.columns) {
        ASSERT_TRUE(loaded) << loaded.Message();
        EXPECT_EQ(loaded->canvasColumns, c.columns);
        return;
    }
    ASSERT_FALSE(loaded);
    EXPECT_NE(loaded.Message().find(c.says), std::string::npos) << loaded.Message();
    EXPECT_EQ(loaded.Error().cause.code, c.code) << loaded.Message();
}

INSTANTIATE_TEST_SUITE_P(
    Fields, CanvasInTheShowFile,
    testing::Values(
        CanvasField{"ThreeBoards", R"({"columns": 540, "rows": 8})", 540, "", {}},
        CanvasField{"TenBoardsRowsLeftOut", R"({"columns": 1800})", 1800, "", {}},
        CanvasField{"OneBoard", R"({"columns": 180, "rows": 8})", 180, "", {}},
        CanvasField{"NotAMultipleOfABoard", R"({"columns": 500})", std::nullopt,
                    "\"canvas\": must be {\"columns\": C, \"rows\": 8} with C a multiple of 180",
                    tvk::net::RefusalCode::Range},
        CanvasField{"ElevenBoards", R"({"columns": 1980})", std::nullopt, "from 180 to 1800",
                    tvk::net::RefusalCode::Range},
        CanvasField{"NoBoard", R"({"columns": 0})", std::nullopt, "(found 0)",
                    tvk::net::RefusalCode::Range},
        CanvasField{"ColumnsAsText", R"({"columns": "540"})", std::nullopt, "(found \"540\")",
                    tvk::net::RefusalCode::Type},
        CanvasField{"ColumnsMissing", R"({"rows": 8})", std::nullopt, "\"columns\" missing",
                    tvk::net::RefusalCode::Missing},
        CanvasField{"Stacked", R"({"columns": 180, "rows": 16})", std::nullopt,
                    "stacked walls are not played yet", tvk::net::RefusalCode::Range},
        CanvasField{"UnknownField", R"({"columns": 540, "height": 8})", std::nullopt,
                    "unknown field \"height\"", tvk::net::RefusalCode::Unknown},
        CanvasField{"NotAnObject", "540", std::nullopt, "\"canvas\": must be",
                    tvk::net::RefusalCode::Type}),
    [](const auto& info) { return std::string(info.param.name); });

// Zones lie on the canvas: a zone may reach its last column, not beyond; without a canvas the
// board's 180 columns are all there is, as before.
TEST(CanvasInTheShowFile, ZonesReachTheCanvasEdgeNoFurther) {
    const auto zone = [](const char* canvas, int last) {
        return std::string("{") + canvas + R"("zones": [{"columns": [100, )" +
               std::to_string(last) + R"(], "items": [{"data": "/w=="}]}]})";
    };
    EXPECT_TRUE(tvk::show::ParseShow(zone(R"("canvas": {"columns": 540}, )", 539), "w.json"));
    const auto beyond =
        tvk::show::ParseShow(zone(R"("canvas": {"columns": 540}, )", 540), "w.json");
    ASSERT_FALSE(beyond);
    EXPECT_NE(beyond.Message().find("columns from 0 to 539"), std::string::npos)
        << beyond.Message();
    const auto board = tvk::show::ParseShow(zone("", 180), "w.json");
    ASSERT_FALSE(board);
    EXPECT_NE(board.Message().find("columns from 0 to 179"), std::string::npos) << board.Message();
}

}  // namespace
