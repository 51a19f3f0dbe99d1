#pragma once

// What the agent's state folder holds, for tests that compare it with what they expect.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tvkagent/show_store.h"

namespace tvktest {

// The file's text, none when there is none; a file that cannot be read fails the test.
inline std::optional<std::string> Kept(const tvk::StoreLoad& load) {
    if (!load) {
        ADD_FAILURE() << load.Message();
        return std::nullopt;
    }
    return *load;
}

}  // namespace tvktest
