/*
 * Checks the reading and writing of glyph tables and pictures on real files in temporary folders.
 * Byte patterns that count up let a test tell from a value which position it came from, and tables
 * filled beforehand show which bytes a load touched. Outside Windows the same load and read
 * functions also run on paths that are not regular files, and must refuse them without waiting.
 */
#include "tvk/files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <numeric>
#include <optional>

#include "tvktest/temp_dir.h"

#ifndef _WIN32
#include "tvktest/special_files.h"
#endif

namespace {

using tvk::GlyphTable;
using tvktest::TempDir;

// The byte at index i is (first + i) % 256, so a shifted read shows in the value: in Bytes(300),
// index 100 holds 100 and index 256 holds 0 again.
std::string Bytes(std::size_t count, int first = 0) {
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((first + i) % 256);
    return bytes;
}

GlyphTable FilledTable(tvk::ColumnByte value) {
    GlyphTable table;
    table.fill(value);
    return table;
}

TEST(ColumnByte, BitSevenIsTheTopRow) {
    EXPECT_EQ(tvk::RowBit(0), 128);
    EXPECT_EQ(tvk::RowBit(7), 1);
    EXPECT_TRUE(tvk::IsLit(128, 0));
    EXPECT_FALSE(tvk::IsLit(128, 1));
    EXPECT_TRUE(tvk::IsLit(1, 7));
    EXPECT_FALSE(tvk::IsLit(1, 6));
}

TEST(FileLength, MidReadKeepsThePosition) {
    TempDir dir;
    const auto path = dir.Write("p.tvk", Bytes(300));
    tvk::File file = tvk::OpenFile(path, "rb");
    ASSERT_TRUE(file);
    std::array<unsigned char, 100> first{};
    ASSERT_EQ(std::fread(first.data(), 1, first.size(), file.get()), first.size());

    // The 100 bytes already read must neither shorten the answer nor be given again: the length is
    // still 300, and the next byte read is the one at index 100.
    EXPECT_EQ(tvk::FileLength(file.get()), 300);

    unsigned char next = 0;
    ASSERT_EQ(std::fread(&next, 1, 1, file.get()), 1u);
    EXPECT_EQ(next, 100);
}

TEST(FileLength, EmptyFileAndOneFrame) {
    TempDir dir;
    tvk::File empty = tvk::OpenFile(dir.Write("empty.tvk", ""), "rb");
    tvk::File frame = tvk::OpenFile(dir.Write("frame.tvk", Bytes(tvk::FrameColumns)), "rb");
    EXPECT_EQ(tvk::FileLength(empty.get()), 0);
    EXPECT_EQ(tvk::FileLength(frame.get()), tvk::FrameColumns);
}

struct TableFileCase {
    const char* name;
    std::size_t fileBytes;
    std::size_t bytesTaken;  // how many leading table bytes come from the file
};

class GlyphTableFile : public testing::TestWithParam<TableFileCase> {};

TEST_P(GlyphTableFile, TakesTheBytesPresentUpTo1536) {
    const auto& param = GetParam();
    TempDir dir;
    const auto path = dir.Write("chartable.tvk", Bytes(param.fileBytes, 1));
    // A value set beforehand marks the bytes the load leaves alone. With a file of 100 bytes,
    // table[99] is 100 and table[100] is still 0xEE; a short or empty file counts as success.
    GlyphTable table = FilledTable(0xEE);

    ASSERT_TRUE(tvk::LoadGlyphTable(table, path));

    for (std::size_t i = 0; i < table.size(); ++i) {
        const int expected = i < param.bytesTaken ? static_cast<int>((1 + i) % 256) : 0xEE;
        ASSERT_EQ(table[i], expected) << "byte " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, GlyphTableFile,
                         testing::Values(TableFileCase{"exact", 1536, 1536},
                                         TableFileCase{"short", 100, 100},
                                         TableFileCase{"empty", 0, 0},
                                         TableFileCase{"long", 2000, 1536}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(GlyphTableFile, MissingOrUnreadableFailsAndKeepsTheTable) {
    TempDir dir;
    // A folder under the table's usual name: the path exists but has no bytes to read, so the load
    // must fail just as it does for the missing one.
    std::filesystem::create_directory(dir / "chartable.tvk");
    for (const auto& path : {dir / "missing.tvk", dir / "chartable.tvk"}) {
        GlyphTable table = FilledTable(7);
        EXPECT_FALSE(tvk::LoadGlyphTable(table, path)) << path;
        EXPECT_EQ(table, FilledTable(7)) << path;
    }
}

TEST(GlyphTableFile, DefaultNameIsInTheWorkingDirectory) {
    TempDir dir;
    dir.Write("chartable.tvk", Bytes(1536, 3));
    // The load without a path looks for the bare file name, so the process has to stand in this
    // folder while it runs.
    tvktest::ScopedWorkingDirectory here(dir.path());
    GlyphTable table{};
    ASSERT_TRUE(tvk::LoadGlyphTable(table));
    EXPECT_EQ(table[0], 3);
}

TEST(DefaultGlyphTable, DigitZeroLivesInSlot47) {
    GlyphTable table{};
    ASSERT_TRUE(tvk::LoadGlyphTable(table, TVK_FONTS_DIR "/chartable.tvk"));
    // A glyph has six bytes and sits one slot before its code: '0' is code 48, so its bytes are 47
    // * 6 = 282 to 287. Space, code 32, has bytes 186 to 191.
    const auto slot = std::span(table).subspan(47 * 6, 6);
    EXPECT_TRUE(std::any_of(slot.begin(), slot.end(), [](auto b) { return b != 0; }));
    // Space (code 32) is blank.
    const auto space = std::span(table).subspan(31 * 6, 6);
    EXPECT_TRUE(std::all_of(space.begin(), space.end(), [](auto b) { return b == 0; }));
}

TEST(PictureFile, RoundTripsAnyLength) {
    TempDir dir;
    // Each pass overwrites the same file. 180 bytes make one frame, and 70000 is more than a
    // 16-bit length could hold.
    for (std::size_t length : {0u, 1u, 180u, 70000u}) {
        const auto path = dir / "picture.tvk";
        const std::string bytes = Bytes(length, 5);
        const tvk::ColumnImage image(bytes.begin(), bytes.end());
        ASSERT_TRUE(tvk::WritePictureFile(path, image));
        EXPECT_EQ(TempDir::Read(path), bytes);
        EXPECT_EQ(tvk::ReadPictureFile(path), image) << length;
    }
}

// An empty span holds a null pointer: the sanitizer build halts if it reaches fwrite.
TEST(PictureFile, AnEmptyPictureRoundTrips) {
    TempDir dir;
    // The old content shows that writing nothing still cuts the file to zero bytes.
    const auto path = dir.Write("empty.tvk", "old");
    ASSERT_TRUE(tvk::WritePictureFile(path, std::span<const tvk::ColumnByte>()));
    EXPECT_EQ(TempDir::Read(path), "");
    EXPECT_EQ(tvk::ReadPictureFile(path), tvk::ColumnImage());
}

TEST(PictureFile, FailuresAreReported) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.tvk");
    EXPECT_FALSE(tvk::ReadPictureFile(dir / "missing.tvk"));
    EXPECT_FALSE(tvk::ReadPictureFile(dir / "folder.tvk"));
    const tvk::ColumnImage image(10, 1);
    // First a folder stands in the file's place, then the parent folders do not exist: the writer
    // is expected to fail and not to create them.
    EXPECT_FALSE(tvk::WritePictureFile(dir / "folder.tvk", image));
    EXPECT_FALSE(tvk::WritePictureFile(dir / "no" / "such" / "x.tvk", image));
}

}  // namespace

#ifndef _WIN32

namespace {

enum class Node { RegularFile, Missing, Folder, Fifo, Device, NoName };

struct OpenCase {
    const char* name;
    Node node;
    std::optional<tvk::FileError> error;  // none when the file is taken
    int systemError = 0;                  // the errno its failure carries
};

// Brings a result down to its error kind, or to nothing on success, so that one comparison with
// OpenCase::error covers both outcomes for any value type.
template <typename T>
std::optional<tvk::FileError> KindOf(const tvk::Result<T, tvk::FileError>& result) {
    if (result) return std::nullopt;
    return result.ErrorKind();
}

// A FIFO nobody writes to would hold an open for reading forever; it must be refused at once.
class OpenRegularFile : public testing::TestWithParam<OpenCase> {};

TEST_P(OpenRegularFile, TakesOnlyARegularFileAndNeverWaits) {
    const OpenCase& c = GetParam();
    TempDir dir;
    const auto path = dir / "chartable.tvk";
    switch (c.node) {
        case Node::RegularFile:
            dir.Write("chartable.tvk", std::string(1536, '\x09'));
            break;
        case Node::Folder:
            std::filesystem::create_directory(path);
            break;
        case Node::Fifo:
            ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
            break;
        case Node::Device:
            // Making a device node usually needs privileges; without them the case is skipped and
            // not failed.
            if (!tvktest::MakeDeviceLike(path, "/dev/zero")) GTEST_SKIP() << "cannot mknod";
            break;
        case Node::Missing:
        case Node::NoName:
            break;
    }
    // NoName tries the empty path. The other cases use the path prepared above, where Missing has
    // put nothing.
    const std::filesystem::path opened = c.node == Node::NoName ? std::filesystem::path() : path;

    EXPECT_EQ(KindOf(tvk::OpenRegularFile(opened)), c.error);
    GlyphTable table = FilledTable(7);
    const auto loaded = tvk::LoadGlyphTable(table, opened);
    EXPECT_EQ(KindOf(loaded), c.error);
    if (!loaded) {
        // Only a failed open by the system carries an errno: Missing expects ENOENT, while the
        // refused kinds and the empty path expect 0.
        EXPECT_EQ(loaded.Error().systemError, c.systemError);
    }
    // 7 is the fill from before and 9 the byte written to the regular file, so a refused path must
    // leave the old value in place.
    EXPECT_EQ(table[0], c.error ? 7 : 9);
    EXPECT_EQ(tvk::ReadPictureFile(opened).has_value(), !c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Nodes, OpenRegularFile,
    testing::Values(OpenCase{"RegularFile", Node::RegularFile, std::nullopt},
                    OpenCase{"Missing", Node::Missing, tvk::FileError::CannotOpen, ENOENT},
                    OpenCase{"Folder", Node::Folder, tvk::FileError::NotRegularFile},
                    OpenCase{"Fifo", Node::Fifo, tvk::FileError::NotRegularFile},
                    OpenCase{"Device", Node::Device, tvk::FileError::NotRegularFile},
                    OpenCase{"NoName", Node::NoName, tvk::FileError::NoName}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#endif
