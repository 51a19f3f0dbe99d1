#pragma once

// What the agent's state folder holds, for tests that compare it with what they expect.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace tvktest {

// The file's text as ShowStore loads it (a tvk::StoreLoad), none when there is none; a file that
// cannot be read fails the test.
template <typename Load>
std::optional<std::string> Kept(const Load& load) {
    if (!load) {
        ADD_FAILURE() << load.Message();
        return std::nullopt;
    }
    return *load;
}

// Puts a folder with a file in it where the state folder's show is kept: no show can be renamed
// over it. Returns what an agent says of a show it cannot keep there.
inline std::string BlockTheKeptShow(const std::filesystem::path& stateFolder) {
    const std::filesystem::path show = stateFolder / "show.json";
    std::filesystem::remove(show);
    std::filesystem::create_directories(show / "inside");
    return "the show plays but cannot be kept in " + show.string() + ": Is a directory";
}

}  // namespace tvktest
