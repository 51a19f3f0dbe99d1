// Where the glyph table is looked for: the working folder, the installed data folder beside the
// program's bin folder, the XDG data folders, then the program's own folder.

#include "tvk/data_files.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tvk/files.h"
#include "tvktest/temp_dir.h"

namespace {

using tvk::DataSearch;
using tvktest::TempDir;
namespace fs = std::filesystem;

#ifndef _WIN32

struct FoldersCase {
    const char* name;
    DataSearch search;
    std::vector<fs::path> folders;
};

class DataFoldersOrder : public testing::TestWithParam<FoldersCase> {};

TEST_P(DataFoldersOrder, ListsTheFoldersInTheirOrder) {
    EXPECT_EQ(tvk::DataFolders(GetParam().search), GetParam().folders);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, DataFoldersOrder,
    testing::Values(FoldersCase{"everything_set",
                                {"/opt/t/bin", "/h/data", "/a:/b", "/home/u"},
                                {"", "/opt/t/share/tvk", "/h/data/tvk", "/a/tvk", "/b/tvk",
                                 "/opt/t/bin"}},
                    FoldersCase{"xdg_unset_takes_the_defaults",
                                {"/usr/bin", "", "", "/home/u"},
                                {"", "/usr/share/tvk", "/home/u/.local/share/tvk",
                                 "/usr/local/share/tvk", "/usr/share/tvk", "/usr/bin"}},
                    FoldersCase{"relative_and_empty_entries_skipped",
                                {"/p/bin", "data", "relative::/c", ""},
                                {"", "/p/share/tvk", "/c/tvk", "/p/bin"}},
                    FoldersCase{"program_unknown", {"", "/h", "/d", ""}, {"", "/h/tvk", "/d/tvk"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramFile, IsThisTestProgram) {
    const fs::path file = tvk::ProgramFile();
    ASSERT_TRUE(file.is_absolute()) << file;
    EXPECT_TRUE(fs::equivalent(file, "/proc/self/exe"));
}

// Five places, each holding the table or not: the first that holds it wins.
TEST(FindGlyphTable, TakesTheFirstFolderThatHoldsIt) {
    TempDir dir;
    const std::array<fs::path, 5> places = {
        dir / "work",                      // the working folder
        dir / "prefix" / "share" / "tvk",  // installed beside the program's bin folder
        dir / "home" / "tvk",              // $XDG_DATA_HOME
        dir / "dirs" / "tvk",              // $XDG_DATA_DIRS
        dir / "prefix" / "bin",            // beside the program
    };
    for (const fs::path& place : places) fs::create_directories(place);
    const DataSearch search{dir / "prefix" / "bin", (dir / "home").string(),
                            (dir / "nothing").string() + ":" + (dir / "dirs").string(), ""};
    tvktest::ScopedWorkingDirectory inWork(places[0]);

    EXPECT_EQ(tvk::FindGlyphTable(search), fs::path(tvk::GlyphTableFileName)) << "none anywhere";
    for (std::size_t first = places.size(); first-- > 0;) {
        dir.Write((places[first] / tvk::GlyphTableFileName).lexically_relative(dir.path()).string(),
                  std::string(1536, static_cast<char>(first)));
        const fs::path found = tvk::FindGlyphTable(search);
        const fs::path expected = first == 0 ? fs::path(tvk::GlyphTableFileName)
                                             : places[first] / tvk::GlyphTableFileName;
        EXPECT_EQ(found, expected) << "first holder: " << first;
        tvk::GlyphTable table{};
        ASSERT_TRUE(tvk::LoadGlyphTable(table, found));
        EXPECT_EQ(table[0], first);
    }
}

// A folder or a FIFO named chartable.tvk in the working folder is taken, and refused when
// opened, rather than passed over for an installed table.
TEST(FindGlyphTable, AnEntryThatIsNoFileStillStopsTheSearch) {
    TempDir dir;
    fs::create_directories(dir / "share" / "tvk");
    fs::create_directories(dir / "work" / tvk::GlyphTableFileName);
    dir.Write("share/tvk/chartable.tvk", std::string(1536, '\1'));
    const DataSearch search{dir / "bin", "", (dir / "share").string(), ""};
    tvktest::ScopedWorkingDirectory inWork(dir / "work");
    const fs::path found = tvk::FindGlyphTable(search);
    EXPECT_EQ(found, fs::path(tvk::GlyphTableFileName));
    tvk::GlyphTable table{};
    const auto loaded = tvk::LoadGlyphTable(table, found);
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.ErrorKind(), tvk::FileError::NotRegularFile);
}

// A folder is looked for in the same places; an entry of its name that is no folder (a file in
// the working folder) is passed over, a link to a folder is taken.
TEST(FindDataFolder, TakesTheFirstPlaceThatHoldsAFolderOfThatName) {
    TempDir dir;
    const fs::path work = dir / "work";
    const fs::path installed = dir / "prefix" / "share" / "tvk";
    const fs::path home = dir / "home" / "tvk";
    const fs::path dirs = dir / "dirs" / "tvk";
    for (const fs::path& place : {work, installed, home, dirs}) fs::create_directories(place);
    const DataSearch search{dir / "prefix" / "bin", (dir / "home").string(),
                            (dir / "dirs").string(), ""};
    tvktest::ScopedWorkingDirectory inWork(work);

    EXPECT_EQ(tvk::FindDataFolder("web", search), fs::path("web")) << "none anywhere";
    fs::create_directory(dirs / "web");
    EXPECT_EQ(tvk::FindDataFolder("web", search), dirs / "web");
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", home / "web");
    EXPECT_EQ(tvk::FindDataFolder("web", search), home / "web");
    dir.Write("work/web", "not a folder");
    EXPECT_EQ(tvk::FindDataFolder("web", search), home / "web");
    fs::create_directory(installed / "web");
    EXPECT_EQ(tvk::FindDataFolder("web", search), installed / "web");
    fs::remove(work / "web");
    fs::create_directory(work / "web");
    EXPECT_EQ(tvk::FindDataFolder("web", search), fs::path("web"));
}

#endif

}  // namespace
