#pragma once

// What the converter's GoogleTest tests share besides textconv_test_support.h: named texts for
// tables, and the check that a run was refused.

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "textconv_test_support.h"

namespace textconvtest {

// A text's bytes under a name, for tables of texts.
struct NamedText {
    const char* name;
    std::string bytes;
};

inline void PrintTo(const NamedText& text, std::ostream* out) {
    *out << text.name;
}

// The run stopped with `exitCode`, said `says` on standard error, and left no out.tvk in `dir`.
inline void ExpectRefused(const ProcessResult& run, int exitCode, const char* says,
                          const tvktest::TempDir& dir) {
    EXPECT_EQ(run.exitCode, exitCode);
    EXPECT_TRUE(run.errorOutput.contains(QString::fromUtf8(says))) << run.errorOutput.toStdString();
    EXPECT_FALSE(std::filesystem::exists(dir / "out.tvk"));
}

}  // namespace textconvtest
