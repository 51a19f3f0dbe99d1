// Values read from files: a rewrite is seen whether or not it changes the file's size, and a
// file written twice within the file system's clock tick is read again.

#include <gtest/gtest.h>

#include <filesystem>

#include "show_test_support.h"
#include "tvkshow/engine.h"
#include "tvkshow/file_values.h"
#include "tvktest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using tvk::show::FileValues;

class FileValue : public testing::Test {
  protected:
    FileValue() : engine(Show(), tvktest::UtcTime) { files.Watch(engine.Values().Sources()); }

    tvk::show::Show Show() const {
        tvk::show::Show show{{tvktest::PictureItem(tvktest::Picture(1), tvk::show::Effect::Static,
                                                   tvk::show::Align::Left)}};
        show.values["n"] = {.kind = tvk::show::ValueSource::Kind::File,
                            .where = (dir / "n.txt").string()};
        return show;
    }

    // Writes `text`, as written `age` ago.
    void Write(const char* text, std::filesystem::file_time_type::duration age = {}) {
        const auto file = dir.Write("n.txt", text);
        std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - age);
    }

    // Looks at the file the next time the values allow, and gives what the value shows.
    std::string Look() {
        now += FileValues::LookEvery;
        files.Poll(engine, now);
        return engine.Values().Shown("n", "", now);
    }

    tvktest::TempDir dir;
    tvk::show::ShowEngine engine;
    FileValues files;
    tvk::show::TimePoint now = tvktest::At(2024, 3, 4, 9, 0);
};

TEST_F(FileValue, ARewriteOfTheSameLengthShowsAtTheNextLook) {
    Write("11\n", 10s);
    ASSERT_EQ(Look(), "11");
    EXPECT_EQ(Look(), "11");
    Write("22\n");
    EXPECT_EQ(Look(), "22");  // half a second on
}

TEST_F(FileValue, TwoWritesWithinOneClockTickAreBothSeen) {
    const auto tick = std::filesystem::file_time_type::clock::now();
    const auto write = [&](const char* text) {
        std::filesystem::last_write_time(dir.Write("n.txt", text), tick);
    };
    write("11\n");
    ASSERT_EQ(Look(), "11");
    write("22\n");  // the same size and the same time of writing
    EXPECT_EQ(Look(), "22");
}

}  // namespace
