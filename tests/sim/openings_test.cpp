// What the simulator makes before it listens: the link to its line, which replaces only an old
// link, and its records; each refusal says why, with the system's error when it gave one.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "recorder.h"
#include "sim_line.h"
#include "tvktest/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tvksim::LineError;
using tvksim::LineLink;
using tvktest::TempDir;

TEST(SimLink, ReplacesOnlyAnOldLinkAndSaysWhyNot) {
    const std::string target = "/dev/pts/77";
    const struct {
        const char* name;
        const char* link;         // in the test's folder
        std::string_view before;  // at the link: "file", "link" or nothing
        std::string says;         // after the link's path; empty: made
        int systemError;
    } cases[] = {
        {"nothing there", "display", "", "", 0},
        {"an old link", "display", "link", "", 0},
        {"a file", "display", "file", " exists and is not a symbolic link; not replacing it", 0},
        {"no such folder", "gone/display", "", ": No such file or directory", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path link = dir / c.link;
        if (c.before == "file") dir.Write(c.link, "kept");
        if (c.before == "link") fs::create_symlink("/dev/pts/1", link);
        const auto made = LineLink::Create(link, target);
        if (c.says.empty()) {
            ASSERT_TRUE(made) << made.Message();
            EXPECT_EQ(fs::read_symlink(link), target);
            continue;
        }
        ASSERT_FALSE(made);
        EXPECT_EQ(made.ErrorKind(), LineError::CannotLink);
        const std::string prefix =
            c.systemError != 0 ? "cannot make the link " + link.string() : link.string();
        EXPECT_EQ(made.Message(), prefix + c.says);
        EXPECT_EQ(made.Error().systemError, c.systemError);
        if (c.before == "file") {
            EXPECT_EQ(TempDir::Read(link), "kept");
        }
    }
}

TEST(SimRecorder, ARecordThatCannotBeCreatedIsNamedWithTheSystemsError) {
    TempDir dir;
    const std::string log = (dir / "gone" / "frames.log").string();
    tvksim::Recorder recorder;
    const auto opened = recorder.Open((dir / "stream.bin").string(), log);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.ErrorKind(), tvksim::RecorderError::CannotCreate);
    EXPECT_EQ(opened.Message(), "cannot create " + log);
    EXPECT_EQ(opened.Error().systemError, ENOENT);
}

}  // namespace
