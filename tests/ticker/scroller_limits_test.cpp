// Pictures too large for the line: refused with a result, the running picture kept. The big files
// are sparse, and the process runs under an address-space limit, so that a wrong allocation fails
// at once instead of taking gigabytes from the machine.

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <ostream>

#include "tvk/files.h"
#include "tvktest/temp_dir.h"
#include "tvkticker/running_picture.h"

namespace {

using tvkticker::LoadResult;

constexpr std::int64_t FrameColumns = tvk::FrameColumns;
constexpr std::int64_t Int32Max = std::numeric_limits<std::int32_t>::max();

// The address space this process uses now, in bytes.
std::int64_t AddressSpaceInUse() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t pages = 0;
    statm >> pages;
    return pages * sysconf(_SC_PAGESIZE);
}

struct LimitCase {
    const char* name;
    std::int64_t fileBytes;
    LoadResult expected;
};

void PrintTo(const LimitCase& c, std::ostream* out) {
    *out << c.name;
}

class TickerLimits : public testing::TestWithParam<LimitCase> {
  protected:
    void SetUp() override {
#ifdef __SANITIZE_ADDRESS__
        // The sanitizer reserves terabytes of address space for itself at start.
        GTEST_SKIP() << "an address-space limit cannot hold under the address sanitizer";
#endif
        ASSERT_EQ(getrlimit(RLIMIT_AS, &saved_), 0);
        rlimit limited = saved_;
        limited.rlim_cur = static_cast<rlim_t>(AddressSpaceInUse() + (256 << 20));
        ASSERT_EQ(setrlimit(RLIMIT_AS, &limited), 0);
    }
    void TearDown() override {
        if (saved_.rlim_max != 0) setrlimit(RLIMIT_AS, &saved_);
    }

    tvktest::TempDir dir;
    rlimit saved_{};
};

TEST_P(TickerLimits, RefusesAndKeepsTheRunningPicture) {
    const LimitCase& c = GetParam();
    tvk::TickerState ticker;
    {
        tvk::File small = tvk::OpenFile(dir.Write("small.tvk", "\x01\x02\x03"), "rb");
        ASSERT_EQ(tvkticker::LoadRunningPicture(ticker, small.get()), LoadResult::Loaded);
    }
    for (int i = 0; i < 18; ++i) tvk::StepTicker(ticker, 10);

    const auto huge = dir.Write("huge.tvk", "");
    std::filesystem::resize_file(huge, static_cast<std::uintmax_t>(c.fileBytes));
    tvk::File file = tvk::OpenFile(huge, "rb");
    ASSERT_TRUE(file);
    EXPECT_EQ(tvkticker::LoadRunningPicture(ticker, file.get()), c.expected);

    EXPECT_EQ(tvk::TickerLength(ticker), 183u);
    EXPECT_EQ(ticker.position, 180u);
    tvk::StepTicker(ticker, 10);
    EXPECT_EQ(ticker.frame[0], 1);
    EXPECT_EQ(ticker.frame[2], 3);
}

INSTANTIATE_TEST_SUITE_P(
    HugeFiles, TickerLimits,
    testing::Values(
        // With its lead-in, one column more than 32 bits can count.
        LimitCase{"OneColumnTooMany", Int32Max - FrameColumns + 1, LoadResult::TooLong},
        // Would wrap to a total of 10 columns in 32 bits.
        LimitCase{"WrapsToASmallTotal", (std::int64_t{1} << 32) - 170, LoadResult::TooLong},
        // Fits 32 bits, but not the memory this process may have.
        LimitCase{"LargestThatFits", Int32Max - FrameColumns, LoadResult::OutOfMemory},
        LimitCase{"OneGigabyte", std::int64_t{1} << 30, LoadResult::OutOfMemory}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
