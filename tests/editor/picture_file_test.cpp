/*
 * Opens and saves pictures as real files in temporary folders and checks both the result and what
 * is left on disk. Opening gives either the columns or an error message, and saving gives a
 * message that is empty on success. A file is nothing but its columns, one byte each, so its size
 * is the picture's width. The failure cases expect the message to name the path, and the failed
 * saves must also leave the folder's contents unchanged.
 */
#include "picture_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "pixel_grid.h"
#include "qt_path.h"
#include "tvktest/temp_dir.h"

namespace {

using tvk::PixelGrid;
using tvktest::QPath;
using tvktest::TempDir;

// A set, because directory iteration has no fixed order. It does not go into subfolders, so a file
// created inside one would not show up here.
std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

struct UnreadableCase {
    const char* name;
    const char* file;  // inside the temporary folder
    const char* says;  // part of the message
};

class UnreadablePicture : public testing::TestWithParam<UnreadableCase> {};

// The folder and the FIFO are made for all the cases, and only missing.tvk is never created.
TEST_P(UnreadablePicture, IsRefusedWithAMessageNamingIt) {
    TempDir dir;
    std::filesystem::create_directory(dir / "folder.tvk");
    // If the FIFO could not be made, its case would merely test a missing file, so the test stops.
    ASSERT_EQ(mkfifo((dir / "fifo.tvk").c_str(), 0666), 0);
    const QString path = QPath(dir / GetParam().file);

    // A FIFO nobody writes to must not hold the editor up.
    const tvkeditor::PictureRead read = tvkeditor::OpenPictureFile(path);

    EXPECT_FALSE(read.columns);
    EXPECT_TRUE(read.error.contains(path)) << read.error.toStdString();
    // The expected text may be Cyrillic, so it is decoded from UTF-8 before the search.
    EXPECT_TRUE(read.error.contains(QString::fromUtf8(GetParam().says)))
        << read.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, UnreadablePicture,
                         testing::Values(UnreadableCase{"Missing", "missing.tvk", "No such file"},
                                         UnreadableCase{"Folder", "folder.tvk", "не обычный файл"},
                                         UnreadableCase{"Fifo", "fifo.tvk", "не обычный файл"}),
                         [](const auto& info) { return info.param.name; });

TEST(PictureFile, NoNameIsSaidPlainly) {
    EXPECT_EQ(tvkeditor::OpenPictureFile(QString()).error, QStringLiteral("Не указано имя файла."));
    // The columns are valid, which leaves the empty name as the only reason to refuse.
    EXPECT_EQ(tvkeditor::SavePictureFile(QString(), tvk::ColumnImage(6, 1)),
              QStringLiteral("Не указано имя файла."));
}

struct WidthCase {
    const char* name;
    std::uintmax_t bytes;
    bool taken;
};

class PictureWidth : public testing::TestWithParam<WidthCase> {};

TEST_P(PictureWidth, UpToTheLimitIsTaken) {
    TempDir dir;
    const auto path = dir.Write("wide.tvk", "");
    // The added bytes read as zero, so this is a picture of dark columns as wide as the file is
    // long.
    std::filesystem::resize_file(path, GetParam().bytes);  // sparse, so quick to make

    const tvkeditor::PictureRead read = tvkeditor::OpenPictureFile(QPath(path));

    ASSERT_EQ(read.columns.has_value(), GetParam().taken) << read.error.toStdString();
    if (read.columns) {
        EXPECT_EQ(read.columns->size(), GetParam().bytes);
    } else {
        // The message must state the limit itself, in plain digits.
        EXPECT_TRUE(read.error.contains(QString::number(PixelGrid::MaxColumns)));
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureWidth,
                         testing::Values(WidthCase{"Limit", PixelGrid::MaxColumns, true},
                                         WidthCase{"OneMore", PixelGrid::MaxColumns + 1u, false}),
                         [](const auto& info) { return info.param.name; });

// The old file is longer than the new picture, 500 bytes against 3. Writing over its start without
// cutting the rest would leave 497 old bytes behind, which the exact comparison catches.
TEST(SavePictureFile, ReplacesTheWholeOldFile) {
    TempDir dir;
    const auto path = dir.Write("p.tvk", std::string(500, 'x'));
    const tvk::ColumnImage columns{1, 2, 3};

    EXPECT_EQ(tvkeditor::SavePictureFile(QPath(path), columns), QString());

    EXPECT_EQ(TempDir::Read(path), std::string("\x01\x02\x03"));
    // No helper file may stay beside the picture after a save.
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{"p.tvk"});
}

struct UnwritableCase {
    const char* name;
    const char* file;  // inside the temporary folder, which holds old.tvk and folder.tvk
};

class UnwritablePicture : public testing::TestWithParam<UnwritableCase> {};

TEST_P(UnwritablePicture, FailsWithAMessageAndLeavesTheFolderAsItWas) {
    TempDir dir;
    dir.Write("old.tvk", "old");
    std::filesystem::create_directory(dir / "folder.tvk");
    // Taken after the setup, so a difference later can only come from the save.
    const auto before = Names(dir.path());
    const QString path = QPath(dir / GetParam().file);

    const QString error = tvkeditor::SavePictureFile(path, tvk::ColumnImage(180, 0xFF));

    EXPECT_TRUE(error.contains(path)) << error.toStdString();
    EXPECT_EQ(Names(dir.path()), before);
    EXPECT_EQ(TempDir::Read(dir / "old.tvk"), "old");
    // The listing covers the top level only, so a file left inside the target folder has to be
    // looked for separately.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "folder.tvk"));
}

INSTANTIATE_TEST_SUITE_P(Targets, UnwritablePicture,
                         testing::Values(UnwritableCase{"AFolder", "folder.tvk"},
                                         UnwritableCase{"InAMissingFolder", "missing/p.tvk"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
