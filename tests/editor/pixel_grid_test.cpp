/*
 * Tests the grid by itself, without the editor's model: how cells become column bytes and back,
 * also through real files, how the fill symbol relates to the picture, and where the limits on
 * width lie. A column is one byte with row 0 in the top bit, 0x80, and row 7 in 0x01. Cells are
 * toggled or bytes loaded, then read back with IsLit or SaveImage. The symbol a lit cell is marked
 * with never reaches the saved bytes.
 */
#include "pixel_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture_file.h"
#include "qt_path.h"
#include "tvk/files.h"
#include "tvktest/temp_dir.h"

namespace {

using tvk::ColumnByte;
using tvk::PixelGrid;
using tvktest::QPath;
using tvktest::TempDir;
using namespace std::string_literals;

// Signed, so that tests can also name cells left of or above the grid.
struct Cell {
    int column;
    int row;
};

std::vector<ColumnByte> Bytes(const PixelGrid& grid) {
    const auto bytes = grid.SaveImage();
    return {bytes.begin(), bytes.end()};
}

// Saves `grid` to a real file and loads that file into a new grid.
PixelGrid ThroughFile(const PixelGrid& grid, const TempDir& dir, std::string* fileBytes) {
    // The checks in this helper are EXPECT and not ASSERT, because ASSERT can only be used in a
    // function that returns void.
    const auto path = dir / "picture.tvk";
    const QString file = QPath(path);
    EXPECT_EQ(tvkeditor::SavePictureFile(file, grid.SaveImage()), QString());
    *fileBytes = TempDir::Read(path);
    tvkeditor::PictureRead read = tvkeditor::OpenPictureFile(file);
    EXPECT_TRUE(read.columns) << read.error.toStdString();
    PixelGrid loaded;
    // After a failed read this loads an empty picture, which becomes one dark column. The helper
    // can then still return a grid, and the failure is already recorded.
    loaded.LoadImage(read.columns.value_or(tvk::ColumnImage{}));
    return loaded;
}

struct RoundTripCase {
    const char* name;
    int columns;
    // Cells to toggle on a dark grid; one listed twice would end up dark again.
    std::vector<Cell> lit;
    // Values with zero bytes need the s suffix or an explicit length, since a plain literal would
    // end at its first zero. In RowsToBits, rows 1 and 6 of column 1 give 0x40 + 0x02 = 0x42, and
    // row 3 of column 2 gives 0x10.
    std::string fileStart;  // the first bytes the file must hold
};

class SaveAndLoad : public testing::TestWithParam<RoundTripCase> {};

TEST_P(SaveAndLoad, GivesBackTheSameGrid) {
    const auto& param = GetParam();
    PixelGrid grid;
    ASSERT_TRUE(grid.SetColumnCount(param.columns));
    for (const Cell& cell : param.lit) grid.ToggleCell(cell.column, cell.row);
    TempDir dir;

    std::string fileBytes;
    const PixelGrid loaded = ThroughFile(grid, dir, &fileBytes);

    EXPECT_EQ(fileBytes.size(), static_cast<std::size_t>(param.columns));
    // Only the start is compared, so a case need not spell out the whole file; the cell by cell
    // comparison below covers the remaining columns.
    EXPECT_EQ(fileBytes.substr(0, param.fileStart.size()), param.fileStart);
    // Has to hold before the loop, because IsLit answers false outside the grid and missing
    // columns would pass for dark ones.
    ASSERT_EQ(loaded.columns(), param.columns);
    for (int column = 0; column < param.columns; ++column) {
        for (int row = 0; row < tvk::DisplayRows; ++row) {
            // Stops at the first difference; a 180 column picture could otherwise report up to 180
            // * 8 = 1440 of them.
            ASSERT_EQ(loaded.IsLit(column, row), grid.IsLit(column, row))
                << "column " << column << " row " << row;
        }
    }
}

std::vector<Cell> WholeColumn(int column) {
    std::vector<Cell> cells;
    for (int row = 0; row < tvk::DisplayRows; ++row) cells.push_back({column, row});
    return cells;
}

// Even columns light rows 0, 2, 4 and 6, which is 0xAA, and odd columns light rows 1, 3, 5 and 7,
// which is 0x55.
std::vector<Cell> Checkerboard(int columns) {
    std::vector<Cell> cells;
    for (int column = 0; column < columns; ++column) {
        for (int row = column % 2; row < tvk::DisplayRows; row += 2) cells.push_back({column, row});
    }
    return cells;
}

// LastColumnOfAFrame lists only the 179 dark bytes before its lit column. The last byte, 0x08 for
// row 4, is checked through the cells.
INSTANTIATE_TEST_SUITE_P(
    Grids, SaveAndLoad,
    testing::Values(RoundTripCase{"Dark", 75, {}, std::string(75, '\0')},
                    RoundTripCase{"TopLeft", 75, {{0, 0}}, "\x80\x00\x00"s},
                    RoundTripCase{"BottomLeft", 75, {{0, 7}}, "\x01\x00"s},
                    RoundTripCase{"OneLitColumn", 1, WholeColumn(0), "\xFF"s},
                    RoundTripCase{"RowsToBits", 3, {{1, 1}, {1, 6}, {2, 3}}, "\x00\x42\x10"s},
                    RoundTripCase{"LastColumnOfAFrame", 180, {{179, 4}}, std::string(179, '\0')},
                    RoundTripCase{"Checkerboard", 180, Checkerboard(180), "\xAA\x55\xAA"s}),
    [](const auto& info) { return info.param.name; });

// Reads the same file in two ways, as a glyph table and as a picture, and expects them to agree
// cell by cell. Glyphs lie one after another, so column glyph * GlyphColumns + offset of the
// picture is the table's byte at that same index.
TEST(PixelGrid, LoadsTheGlyphTableGlyphByGlyph) {
    const std::string path = std::string(TVK_FONTS_DIR) + "/chartable.tvk";
    tvk::GlyphTable table{};
    ASSERT_TRUE(tvk::LoadGlyphTable(table, path));

    tvkeditor::PictureRead read = tvkeditor::OpenPictureFile(QPath(path));
    ASSERT_TRUE(read.columns) << read.error.toStdString();
    PixelGrid grid;
    ASSERT_TRUE(grid.LoadImage(*read.columns));

    // Also keeps the loop's picture columns and table indexes in step; a narrower picture would
    // read as dark at its end.
    ASSERT_EQ(grid.columns(), tvk::GlyphTableBytes);
    for (int glyph = 0; glyph < 256; ++glyph) {
        for (int offset = 0; offset < tvk::GlyphColumns; ++offset) {
            const int column = glyph * tvk::GlyphColumns + offset;
            for (int row = 0; row < tvk::DisplayRows; ++row) {
                ASSERT_EQ(grid.IsLit(column, row), tvk::IsLit(table[column], row))
                    << "glyph " << glyph << " column " << offset << " row " << row;
            }
        }
    }
}

TEST(PixelGrid, AnEmptyFileLeavesOneDarkColumn) {
    TempDir dir;
    tvkeditor::PictureRead read = tvkeditor::OpenPictureFile(QPath(dir.Write("empty.tvk", "")));
    ASSERT_TRUE(read.columns) << read.error.toStdString();
    PixelGrid grid;
    // Lights a cell first, so a load that kept the old grid would not pass for an empty one.
    grid.ToggleCell(3, 3);

    ASSERT_TRUE(grid.LoadImage(*read.columns));

    EXPECT_EQ(Bytes(grid), std::vector<ColumnByte>{0});
}

// The three columns are mixed, fully lit and fully dark, so toggling is tried from both states in
// all rows.
TEST(PixelGrid, TogglingTwiceRestoresEveryCell) {
    PixelGrid grid;
    grid.LoadImage({0x5A, 0xFF, 0x00});
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < tvk::DisplayRows; ++row) {
            const bool before = grid.IsLit(column, row);
            grid.ToggleCell(column, row);
            // Without this check in between, a toggle that did nothing would pass.
            EXPECT_NE(grid.IsLit(column, row), before);
            grid.ToggleCell(column, row);
            EXPECT_EQ(grid.IsLit(column, row), before);
        }
    }
    // Shows that no toggle changed a neighbouring cell for good.
    EXPECT_EQ(Bytes(grid), (std::vector<ColumnByte>{0x5A, 0xFF, 0x00}));
}

TEST(PixelGrid, CellsOutsideTheGridAreIgnored) {
    PixelGrid grid;
    grid.LoadImage({0x00, 0x00});
    // Each cell lies one step beyond a different edge: the columns are 0 and 1, the rows 0 to 7.
    for (const Cell cell : {Cell{-1, 0}, Cell{2, 0}, Cell{0, -1}, Cell{0, 8}}) {
        grid.ToggleCell(cell.column, cell.row);
        EXPECT_FALSE(grid.IsLit(cell.column, cell.row));
    }
    // A toggle outside must not wrap round into a cell inside either.
    EXPECT_EQ(Bytes(grid), (std::vector<ColumnByte>{0x00, 0x00}));
}

TEST(PixelGrid, ANewFillSymbolMarksEveryLitCellAndSavesTheSameBytes) {
    PixelGrid grid;
    grid.LoadImage({0x81, 0x00, 0x3C});
    const auto before = Bytes(grid);

    grid.ChangeFillSymbol(U"#");

    EXPECT_EQ(grid.fill(), U"#");
    EXPECT_EQ(grid.mark(), U'#');
    EXPECT_EQ(Bytes(grid), before);
}

// While the fill box is empty the grid keeps marking with the last symbol typed, so toggling,
// saving and loading go on showing and writing the picture as it is.
TEST(PixelGrid, AnEmptyFillSymbolKeepsTheLastMark) {
    PixelGrid grid;
    grid.ChangeFillSymbol(U"O");
    grid.ToggleCell(0, 0);

    grid.ChangeFillSymbol(U"");
    EXPECT_EQ(grid.fill(), U"");
    EXPECT_EQ(grid.mark(), U'O');

    // Lights a cell while the fill is empty, which only works because the mark is still there to
    // draw with.
    grid.ToggleCell(1, 7);
    EXPECT_TRUE(grid.IsLit(1, 7));
    const auto saved = Bytes(grid);
    EXPECT_EQ(saved[0], 0x80);
    EXPECT_EQ(saved[1], 0x01);

    // Loading has to mark the lit cells too, so it relies on the kept symbol in the same way.
    grid.LoadImage({saved.begin(), saved.end()});
    EXPECT_TRUE(grid.IsLit(0, 0));
    EXPECT_TRUE(grid.IsLit(1, 7));
    EXPECT_EQ(grid.mark(), U'O');
}

// The first character is outside ASCII, so this also shows that a whole character is kept and not
// one byte of it.
TEST(PixelGrid, OnlyTheFirstCharacterIsTheFillSymbol) {
    PixelGrid grid;
    grid.ChangeFillSymbol(U"ЖZ");
    EXPECT_EQ(grid.fill(), U"Ж");
    EXPECT_EQ(grid.mark(), U'Ж');
}

struct ColumnCountCase {
    const char* name;
    // Wider than the grid's own count, so a value above the limit can be passed in and refused.
    std::int64_t asked;
    bool accepted;
    int columns;  // afterwards
};

class ColumnCount : public testing::TestWithParam<ColumnCountCase> {};

// The two ends behave differently: a count below one is accepted and raised, so -5 gives one
// column, while a count above the limit is refused and the grid keeps its starting width.
TEST_P(ColumnCount, IsAtLeastOneAndAtMostTheLimit) {
    const auto& param = GetParam();
    PixelGrid grid;
    EXPECT_EQ(grid.SetColumnCount(param.asked), param.accepted);
    EXPECT_EQ(grid.columns(), param.columns);
    EXPECT_EQ(grid.SaveImage().size(), static_cast<std::size_t>(param.columns));
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ColumnCount,
    testing::Values(ColumnCountCase{"Zero", 0, true, 1}, ColumnCountCase{"Negative", -5, true, 1},
                    ColumnCountCase{"One", 1, true, 1}, ColumnCountCase{"Frame", 180, true, 180},
                    ColumnCountCase{"Limit", PixelGrid::MaxColumns, true, PixelGrid::MaxColumns},
                    ColumnCountCase{"AboveLimit", PixelGrid::MaxColumns + std::int64_t{1}, false,
                                    PixelGrid::StartColumns}),
    [](const auto& info) { return info.param.name; });

TEST(PixelGrid, ColumnsCutOffComeBackDark) {
    PixelGrid grid;
    grid.ToggleCell(0, 0);
    grid.ToggleCell(74, 3);

    // Keeps columns 0 to 9. Widening again must add dark columns, not uncover the cell that was
    // lit in column 74.
    grid.SetColumnCount(10);
    grid.SetColumnCount(75);

    EXPECT_TRUE(grid.IsLit(0, 0));
    EXPECT_FALSE(grid.IsLit(74, 3));
}

TEST(PixelGrid, APictureWiderThanTheLimitIsRefused) {
    PixelGrid grid;
    grid.ToggleCell(0, 0);
    // The parentheses ask for that many zero columns. The refused picture is dark, so the lit cell
    // checked below would be lost if any of it had been loaded over the old one.
    EXPECT_FALSE(grid.LoadImage(tvk::ColumnImage(PixelGrid::MaxColumns + std::size_t{1})));
    EXPECT_EQ(grid.columns(), PixelGrid::StartColumns);
    EXPECT_TRUE(grid.IsLit(0, 0));
}

}  // namespace
